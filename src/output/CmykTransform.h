#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quillmark::output {

// Colours for the press: RGB (sRGB, or the RGB profile a PDF embeds) into the CMYK of an output
// profile, through lcms2 with relative colorimetric intent and black-point compensation. Values
// run from 0 to 1 on both sides.
//
// Pure black and pure white are exact: 0/0/0 becomes 0 0 0 1, black ink alone (the profile would
// give a rich black of all four inks, which smears small text when the plates do not register),
// and white becomes no ink at all. Pictures are converted pixel for pixel with no such exception,
// so that the darkest tones of a photograph stay one smooth ramp.
class CmykTransform
{
public:
    using Rgb = std::array<double, 3>;
    using Cmyk = std::array<double, 4>;

    // Null with `problem` set when `outputProfile` is not a CMYK profile lcms2 can convert into.
    static std::unique_ptr<CmykTransform> create(const QByteArray& outputProfile, QString* problem = nullptr);
    // Empty when `profile` is a CMYK output profile that takes colours relative colorimetrically,
    // else why not: what create() checks, without building any transform.
    static QString checkOutputProfile(const QByteArray& profile);
    ~CmykTransform();
    CmykTransform(const CmykTransform&) = delete;
    CmykTransform& operator=(const CmykTransform&) = delete;

    // A colour of `source`: an RGB ICC profile's bytes, or empty for sRGB (DeviceRGB). A source
    // profile that cannot be read counts as sRGB.
    Cmyk colour(const Rgb& rgb, const QByteArray& source = {});
    // `pixels` samples of 8-bit RGB into 8-bit CMYK. Safe to call from several threads at once,
    // and beside the calls of one other thread.
    void pixels(const unsigned char* rgb, unsigned char* cmyk, std::size_t count, const QByteArray& source = {});

    // CIE L*a*b* (D50) of a CMYK colour printed as the profile says, and of an sRGB colour: what
    // the colour difference between a proof and its RGB original is measured in.
    std::array<double, 3> labOfCmyk(const Cmyk& cmyk);
    std::array<double, 3> labOfRgb(const Rgb& rgb);

    // How many transforms it has built and holds, one per source profile.
    std::size_t transformCount() const { return m_transforms.size(); }

private:
    // The profile's CMYK sampled on a lattice of RGB, looked up by tetrahedral interpolation: the
    // values in 8.8 fixed point, each lattice point's four inks together.
    struct Lattice
    {
        std::vector<std::uint16_t> inks;
        std::array<std::uint16_t, 256> cell{};   // per sample value, its cell's index ...
        std::array<std::uint16_t, 256> within{}; // ... and its place within the cell
    };

    CmykTransform() = default;
    const Lattice* latticeFor(const QByteArray& source);
    void* transformFrom(const QByteArray& source);
    void* transformFromLocked(const QByteArray& source);
    bool makeLabTransforms();

    void* m_output = nullptr;                 // cmsHPROFILE
    void* m_srgb = nullptr;
    void* m_lab = nullptr;
    void* m_cmykToLab = nullptr;              // cmsHTRANSFORM
    void* m_srgbToLab = nullptr;
    // Per source profile (empty: sRGB), its transform, and the lattice pictures are converted through.
    std::map<QByteArray, void*> m_transforms;
    std::mutex m_mutex;                       // over both maps: pictures convert on other threads
    std::map<QByteArray, std::unique_ptr<Lattice>> m_lattices;
};

} // namespace quillmark::output
