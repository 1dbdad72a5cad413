#include "output/CmykTransform.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <lcms2.h>

namespace quillmark::output {

namespace {

constexpr cmsUInt32Number kIntent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

QString CmykTransform::checkOutputProfile(const QByteArray& profile)
{
    cmsHPROFILE p = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
    if (!p)
        return QStringLiteral("it is not an ICC colour profile");
    QString problem;
    if (cmsGetColorSpace(p) != cmsSigCmykData)
        problem = QStringLiteral("it is not a CMYK profile");
    else if (cmsGetDeviceClass(p) != cmsSigOutputClass)
        problem = QStringLiteral("it is not a profile of a printing condition (an output profile)");
    else if (!cmsIsIntentSupported(p, kIntent, LCMS_USED_AS_OUTPUT))
        problem = QStringLiteral("it cannot take colours into its CMYK");
    cmsCloseProfile(p);
    return problem;
}

// The transforms are built as they are first needed: pictures and colour differences need their
// own, and building one costs more than converting the colours of a card.
std::unique_ptr<CmykTransform> CmykTransform::create(const QByteArray& outputProfile, QString* problem)
{
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return std::unique_ptr<CmykTransform>();
    };
    if (const QString why = checkOutputProfile(outputProfile); !why.isEmpty())
        return fail(why);
    std::unique_ptr<CmykTransform> t(new CmykTransform);
    t->m_output = cmsOpenProfileFromMem(outputProfile.constData(), cmsUInt32Number(outputProfile.size()));
    t->m_srgb = cmsCreate_sRGBProfile();
    if (!t->m_output || !t->m_srgb)
        return fail(QStringLiteral("not enough memory for colour conversion"));
    if (!t->transformFrom({}, true))
        return fail(QStringLiteral("it cannot convert RGB colours into its CMYK"));
    return t;
}

bool CmykTransform::makeLabTransforms()
{
    if (m_cmykToLab && m_srgbToLab)
        return true;
    if (!m_lab)
        m_lab = cmsCreateLab4Profile(nullptr);
    if (m_lab && !m_cmykToLab)
        m_cmykToLab = cmsCreateTransform(m_output, TYPE_CMYK_DBL, m_lab, TYPE_Lab_DBL, kIntent, 0);
    if (m_lab && !m_srgbToLab)
        m_srgbToLab = cmsCreateTransform(m_srgb, TYPE_RGB_DBL, m_lab, TYPE_Lab_DBL, kIntent, 0);
    return m_cmykToLab && m_srgbToLab;
}

CmykTransform::~CmykTransform()
{
    for (const auto& [key, transform] : m_transforms)
        if (transform)
            cmsDeleteTransform(transform);
    for (void* transform : {m_cmykToLab, m_srgbToLab})
        if (transform)
            cmsDeleteTransform(transform);
    for (void* profile : {m_output, m_srgb, m_lab})
        if (profile)
            cmsCloseProfile(profile);
}

// A source that cannot be read, or is no RGB profile, falls back to sRGB (what DeviceRGB means);
// it is kept as null, so that each transform is owned by one entry.
void* CmykTransform::transformFrom(const QByteArray& source, bool floats)
{
    auto known = m_transforms.find(std::make_pair(source, floats));
    if (known == m_transforms.end()) {
        void* transform = nullptr;
        cmsHPROFILE profile = source.isEmpty() ? m_srgb
                                               : cmsOpenProfileFromMem(source.constData(), cmsUInt32Number(source.size()));
        // Pictures go through a table of 17 points an axis: built in a moment rather than in a
        // good part of a card's export, and off by a level of 255 at most on photographs.
        if (profile && cmsGetColorSpace(profile) == cmsSigRgbData)
            // Without the one-pixel cache a picture's transform can be shared by two threads.
            transform = cmsCreateTransform(profile, floats ? TYPE_RGB_DBL : TYPE_RGB_8, m_output,
                                           floats ? TYPE_CMYK_DBL : TYPE_CMYK_8, kIntent,
                                           floats ? kFlags : kFlags | cmsFLAGS_LOWRESPRECALC | cmsFLAGS_NOCACHE);
        if (profile && profile != m_srgb)
            cmsCloseProfile(profile);
        known = m_transforms.emplace(std::make_pair(source, floats), transform).first;
    }
    if (!known->second && !source.isEmpty())
        return transformFrom({}, floats);
    return known->second;
}

CmykTransform::Cmyk CmykTransform::colour(const Rgb& rgb, const QByteArray& source)
{
    const Rgb in{clamp01(rgb[0]), clamp01(rgb[1]), clamp01(rgb[2])};
    if (in == Rgb{0, 0, 0})
        return {0, 0, 0, 1};
    if (in == Rgb{1, 1, 1})
        return {0, 0, 0, 0};
    double out[4] = {0, 0, 0, 0};
    cmsDoTransform(transformFrom(source, true), in.data(), out, 1);
    // lcms2 gives floating-point ink in percent.
    return {clamp01(out[0] / 100), clamp01(out[1] / 100), clamp01(out[2] / 100), clamp01(out[3] / 100)};
}

void CmykTransform::pixels(const unsigned char* rgb, unsigned char* cmyk, std::size_t count, const QByteArray& source)
{
    // lcms2 counts pixels in 32 bits.
    static constexpr std::size_t kChunk = std::size_t(1) << 24;
    void* transform = transformFrom(source, false);
    if (!transform) {
        // No table of bytes could be built: each pixel the long way.
        for (std::size_t i = 0; i < count; ++i) {
            const Cmyk c = colour({rgb[3 * i] / 255.0, rgb[3 * i + 1] / 255.0, rgb[3 * i + 2] / 255.0}, source);
            for (int k = 0; k < 4; ++k)
                cmyk[4 * i + k] = static_cast<unsigned char>(std::lround(c[k] * 255));
        }
        return;
    }
    const auto convert = [transform](const unsigned char* from, unsigned char* to, std::size_t n) {
        for (std::size_t done = 0; done < n; done += kChunk)
            cmsDoTransform(transform, from + done * 3, to + done * 4, cmsUInt32Number(std::min(kChunk, n - done)));
    };
    // A photograph is a good part of a card's export for the press: its halves go on two threads.
    constexpr std::size_t kSharedFrom = std::size_t(1) << 18;
    if (count < kSharedFrom) {
        convert(rgb, cmyk, count);
        return;
    }
    const std::size_t half = count / 2;
    std::thread second(convert, rgb + half * 3, cmyk + half * 4, count - half);
    convert(rgb, cmyk, half);
    second.join();
}

std::array<double, 3> CmykTransform::labOfCmyk(const Cmyk& cmyk)
{
    if (!makeLabTransforms())
        return {};
    const double in[4] = {cmyk[0] * 100, cmyk[1] * 100, cmyk[2] * 100, cmyk[3] * 100};
    cmsCIELab lab{};
    cmsDoTransform(m_cmykToLab, in, &lab, 1);
    return {lab.L, lab.a, lab.b};
}

std::array<double, 3> CmykTransform::labOfRgb(const Rgb& rgb)
{
    if (!makeLabTransforms())
        return {};
    cmsCIELab lab{};
    cmsDoTransform(m_srgbToLab, rgb.data(), &lab, 1);
    return {lab.L, lab.a, lab.b};
}

} // namespace quillmark::output
