/*
 * Builds the settings page, shows the running program's name, version and executable digest, and
 * says whether the result database password is set. resultDatabaseNote loads the settings afresh
 * on each call. showResultDatabaseNote puts that note on the page, once at construction and again
 * on every show.
 */
#include "station/SystemSettingPanel.h"

#include "foundation/SoftwareIdentification.h"
#include "platform/ResultDatabase.h"
#include "ui_SystemSettingPanel.h"

#include <QStringList>

SystemSettingPanel::SystemSettingPanel(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SystemSettingPanel>())
{
    ui->setupUi(this);
    showResultDatabaseNote();
    // The running program's version and the SHA-256 of its executable.
    const SoftwareIdentification &id = SoftwareIdentification::current();
    // The digest in groups of eight digits, so that it wraps.
    QStringList groups;
    // Takes eight characters at a time. A 64-digit digest gives eight groups, and a length that is
    // not a multiple of eight leaves a shorter last group.
    for (qsizetype i = 0; i < id.digest.size(); i += 8)
        groups << id.digest.mid(i, 8);
    ui->lb_SoftwareIdentification->setText(
        QStringLiteral("%1 %2  SHA-256：\n%3").arg(id.name, id.version, groups.join(u' ')));
}

SystemSettingPanel::~SystemSettingPanel() = default;

QPushButton *SystemSettingPanel::backButton() const
{
    return ui->pb_SystemSettingBack;
}

QString SystemSettingPanel::resultDatabaseNote(bool *missing)
{
    const ResultDatabase::Settings settings = ResultDatabase::Settings::load();
    const QString where
        = QStringLiteral("站点文件 VUD4odorOreruv.ini 的 [ResultDB] 段 Password 项");
    // missing is true only for a configured database with an empty password; an unconfigured
    // database reports false.
    const bool unset = settings.isConfigured() && settings.password.isEmpty();
    if (missing)
        *missing = unset;
    if (!settings.isConfigured())
        return QStringLiteral("未配置结果数据库。其密码不预设，默认为空：启用时须由安装人员在")
            + where + QStringLiteral("中填写。");
    if (unset)
        return QStringLiteral("结果数据库密码未设置！程序不预设密码，须由安装人员在") + where
            + QStringLiteral("中填写检测线数据库的密码。");
    return QStringLiteral("结果数据库密码已设置（") + where + QStringLiteral("）。");
}

void SystemSettingPanel::showResultDatabaseNote()
{
    bool missing = false;
    ui->lb_ResultDbPassword->setText(resultDatabaseNote(&missing));
    // An empty style sheet removes the red left by an earlier missing state.
    ui->lb_ResultDbPassword->setStyleSheet(missing ? QStringLiteral("color: red;") : QString());
}

void SystemSettingPanel::showEvent(QShowEvent *event)
{
    // The installer may have changed the station file since the page was made.
    showResultDatabaseNote();
    QWidget::showEvent(event);
}
