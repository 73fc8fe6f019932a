#include "foundation/LoggingCategories.h"

Q_LOGGING_CATEGORY(lcConfig, "gantrix.config", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRecordFiles, "gantrix.records", QtWarningMsg)
// Algorithm traces are verbose: off unless asked for.
Q_LOGGING_CATEGORY(lcEngine, "gantrix.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRender, "gantrix.render", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAcquisition, "gantrix.acquisition", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStation, "gantrix.station", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDatabase, "gantrix.database", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "gantrix.platform", QtWarningMsg)
// The LED sign: what each sign is sent (info level) and its failures.
Q_LOGGING_CATEGORY(lcSign, "gantrix.sign", QtWarningMsg)
