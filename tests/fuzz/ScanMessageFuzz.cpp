// SICK CoLa-A reception: any byte stream, cut into telegrams and decoded, with
// a background so that detection runs too.
#include "acquisition/pacpus/ScanMessage.h"
#include "acquisition/pacpus/SickLMSSensor.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "ScanMessageFuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static pacpus::SickLMSSensor *sensor = [] {
        auto *s = new pacpus::SickLMSSensor(nullptr, "Fuzz", "127.0.0.1", 1, false);
        s->buildSyntheticBackground(5500, 1900);
        return s;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ScanMessage message(bytes);
    (void)message.decodeScan();
    (void)sensor->detectObject(message, 2);
    // The same bytes as a stream in two reads.
    sensor->receiveBytes(bytes.left(qsizetype(size / 2)));
    sensor->receiveBytes(bytes.mid(qsizetype(size / 2)));
    return 0;
}
