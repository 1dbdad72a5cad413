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
    if (!t->transformFrom({}))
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
void* CmykTransform::transformFrom(const QByteArray& source)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return transformFromLocked(source);
}

void* CmykTransform::transformFromLocked(const QByteArray& source)
{
    auto known = m_transforms.find(source);
    if (known == m_transforms.end()) {
        void* transform = nullptr;
        cmsHPROFILE profile = source.isEmpty() ? m_srgb
                                               : cmsOpenProfileFromMem(source.constData(), cmsUInt32Number(source.size()));
        if (profile && cmsGetColorSpace(profile) == cmsSigRgbData)
            transform = cmsCreateTransform(profile, TYPE_RGB_DBL, m_output, TYPE_CMYK_DBL, kIntent, kFlags);
        if (profile && profile != m_srgb)
            cmsCloseProfile(profile);
        known = m_transforms.emplace(source, transform).first;
    }
    if (!known->second && !source.isEmpty())
        return transformFromLocked({});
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
    cmsDoTransform(transformFrom(source), in.data(), out, 1);
    // lcms2 gives floating-point ink in percent.
    return {clamp01(out[0] / 100), clamp01(out[1] / 100), clamp01(out[2] / 100), clamp01(out[3] / 100)};
}

namespace {

// Points a side of the lattice: 17 as lcms2's own quick tables for pictures, built in a
// millisecond and as close to the exact conversion (within a level of 255 on average; up to 11
// on colours far from any photograph's).
constexpr int kSide = 17;
constexpr int kWithinBits = 12;

} // namespace

const CmykTransform::Lattice* CmykTransform::latticeFor(const QByteArray& source)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto known = m_lattices.find(source); known != m_lattices.end())
        return known->second.get();
    std::unique_ptr<Lattice>& lattice = m_lattices[source];
    void* transform = transformFromLocked(source);
    if (!transform)
        return nullptr;
    constexpr int points = kSide * kSide * kSide;
    std::vector<double> rgb;
    rgb.reserve(std::size_t(points) * 3);
    for (int r = 0; r < kSide; ++r)
        for (int g = 0; g < kSide; ++g)
            for (int b = 0; b < kSide; ++b)
                for (int v : {r, g, b})
                    rgb.push_back(double(v) / (kSide - 1));
    std::vector<double> cmyk(std::size_t(points) * 4);
    // Straight through the exact transform: a picture's black stays the profile's, not black ink alone.
    cmsDoTransform(transform, rgb.data(), cmyk.data(), cmsUInt32Number(points));
    auto made = std::make_unique<Lattice>();
    made->inks.resize(cmyk.size());
    for (std::size_t i = 0; i < cmyk.size(); ++i)
        made->inks[i] = static_cast<std::uint16_t>(std::lround(clamp01(cmyk[i] / 100) * 255 * 256));
    for (int v = 0; v < 256; ++v) {
        const int at = v * (kSide - 1) * (1 << kWithinBits) / 255;
        const int cell = std::min(at >> kWithinBits, kSide - 2);
        made->cell[std::size_t(v)] = static_cast<std::uint16_t>(cell);
        made->within[std::size_t(v)] = static_cast<std::uint16_t>(at - (cell << kWithinBits));
    }
    lattice = std::move(made);
    return lattice.get();
}

namespace {

// Each pixel from the four corners of the tetrahedron of its lattice cell that holds it.
void interpolate(const std::uint16_t* inks, const std::uint16_t* cell, const std::uint16_t* within,
                 const unsigned char* rgb, unsigned char* cmyk, std::size_t count)
{
    constexpr int sr = kSide * kSide * 4;
    constexpr int sg = kSide * 4;
    constexpr int sb = 4;
    for (std::size_t p = 0; p < count; ++p, rgb += 3, cmyk += 4) {
        const int fr = within[rgb[0]];
        const int fg = within[rgb[1]];
        const int fb = within[rgb[2]];
        const std::uint16_t* c0 = inks + cell[rgb[0]] * sr + cell[rgb[1]] * sg + cell[rgb[2]] * sb;
        int a, b, c, wa, wb, wc;   // the three further corners, by the order of the fractions
        if (fr >= fg) {
            if (fg >= fb) { a = sr; b = sr + sg; c = sr + sg + sb; wa = fr; wb = fg; wc = fb; }
            else if (fr >= fb) { a = sr; b = sr + sb; c = sr + sg + sb; wa = fr; wb = fb; wc = fg; }
            else { a = sb; b = sr + sb; c = sr + sg + sb; wa = fb; wb = fr; wc = fg; }
        } else {
            if (fr >= fb) { a = sg; b = sr + sg; c = sr + sg + sb; wa = fg; wb = fr; wc = fb; }
            else if (fg >= fb) { a = sg; b = sg + sb; c = sr + sg + sb; wa = fg; wb = fb; wc = fr; }
            else { a = sb; b = sg + sb; c = sr + sg + sb; wa = fb; wb = fg; wc = fr; }
        }
        for (int k = 0; k < 4; ++k) {
            const int v0 = c0[k];
            const int v1 = c0[a + k];
            const int v2 = c0[b + k];
            const int v3 = c0[c + k];
            // 8.8 fixed point times 12 bits of place: within 31 bits, and never below zero.
            const int v = (v0 << kWithinBits) + wa * (v1 - v0) + wb * (v2 - v1) + wc * (v3 - v2);
            cmyk[k] = static_cast<unsigned char>((v + (1 << (kWithinBits + 7))) >> (kWithinBits + 8));
        }
    }
}

} // namespace

void CmykTransform::pixels(const unsigned char* rgb, unsigned char* cmyk, std::size_t count, const QByteArray& source)
{
    const Lattice* lattice = latticeFor(source);
    if (!lattice) {
        // No transform could be built: each pixel the long way.
        for (std::size_t i = 0; i < count; ++i) {
            const Cmyk c = colour({rgb[3 * i] / 255.0, rgb[3 * i + 1] / 255.0, rgb[3 * i + 2] / 255.0}, source);
            for (int k = 0; k < 4; ++k)
                cmyk[4 * i + k] = static_cast<unsigned char>(std::lround(c[k] * 255));
        }
        return;
    }
    const auto convert = [lattice](const unsigned char* from, unsigned char* to, std::size_t n) {
        interpolate(lattice->inks.data(), lattice->cell.data(), lattice->within.data(), from, to, n);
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
