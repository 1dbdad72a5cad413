// Inputs that once took minutes, at two sizes four times apart: the time of reading each must
// grow by about four too, not sixteen. Style sheets of one rule per filter (the SVG scan), icons
// whose every entry names one PNG that fails on its last row, texts of "${" never closed.
#include "Bench.h"

#include "merge/Tokens.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgScan.h"

#include <QByteArray>

#include <cstdio>
#include <string>

#include <zlib.h>

using namespace quillmark;

namespace {

QByteArray styleRules(int count)
{
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><style>)";
    for (int i = 0; i < count; ++i)
        svg += "a b{filter:url(#f" + QByteArray::number(i) + ")}";
    return svg + R"(</style><rect width="10" height="10"/></svg>)";
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray c;
    for (int shift = 24; shift >= 0; shift -= 8)
        c += char((data.size() >> shift) & 0xFF);
    const QByteArray body = QByteArray(type) + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    c += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        c += char((crc >> shift) & 0xFF);
    return c;
}

QByteArray iconOfOnePng(int entries)
{
    constexpr int kSide = 1024;
    QByteArray rows;
    for (int y = 0; y < kSide; ++y)
        rows += '\0' + QByteArray(kSide * 3, '\x80');
    QByteArray packed(qsizetype(compressBound(uLong(rows.size()))), '\0');
    uLongf size = uLongf(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
              uLong(rows.size()), 9);
    packed.resize(qsizetype(size) - 12);     // the last rows are missing
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8)
                           + chunk("IHDR", QByteArray("\0\0\x04\0\0\0\x04\0\x08\x02\0\0\0", 13)) + chunk("IDAT", packed)
                           + chunk("IEND", {});
    const auto little = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    QByteArray icon;
    little(icon, 0, 2);
    little(icon, 1, 2);
    little(icon, quint32(entries), 2);
    for (int i = 0; i < entries; ++i) {
        icon += QByteArray(4, '\0');
        little(icon, 1, 2);
        little(icon, 32, 2);
        little(icon, quint32(png.size()), 4);
        little(icon, quint32(6 + 16 * entries), 4);
    }
    return icon + png;
}

} // namespace

QUILLMARK_BENCH_SECTION(hostile, "hostile")
{
    std::printf("medians of 5 runs, processor ms\n%-32s %10s %10s %10s %10s %7s\n", "input", "small", "ms", "large", "ms",
                "ratio");
    // Each input is made before the clock starts; only reading it is timed.
    const auto row = [](const char* name, int small, int large, auto make, auto read) {
        const auto a = make(small), b = make(large);
        const double msA = bench::medianCpuMs(5, [&] { read(a); });
        const double msB = bench::medianCpuMs(5, [&] { read(b); });
        std::printf("%-32s %10d %10.1f %10d %10.1f %7.2f\n", name, small, msA, large, msB, msB / msA);
        std::fflush(stdout);
    };
    row("style rules, each its own filter", 20000, 80000, styleRules,
        [](const QByteArray& svg) { (void)render::picture::scanSvg(svg); });
    row("icon entries over one PNG", 16384, 65535, iconOfOnePng,
        [](const QByteArray& icon) { (void)render::picture::decodePicture(3, icon); });
    row("\"${\" never closed", 50000, 200000,
        [](int n) {
            std::u16string text;
            for (int i = 0; i < n; ++i)
                text += u"${";
            return text;
        },
        [](const std::u16string& text) { (void)merge::splitTokens(text); });
}
