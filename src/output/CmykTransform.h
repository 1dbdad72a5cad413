#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <map>
#include <memory>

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
    // `pixels` samples of 8-bit RGB into 8-bit CMYK.
    void pixels(const unsigned char* rgb, unsigned char* cmyk, std::size_t count, const QByteArray& source = {});

    // CIE L*a*b* (D50) of a CMYK colour printed as the profile says, and of an sRGB colour: what
    // the colour difference between a proof and its RGB original is measured in.
    std::array<double, 3> labOfCmyk(const Cmyk& cmyk);
    std::array<double, 3> labOfRgb(const Rgb& rgb);

    // How many transforms it has built and holds, one per source profile and kind.
    std::size_t transformCount() const { return m_transforms.size(); }

private:
    CmykTransform() = default;
    void* transformFrom(const QByteArray& source, bool floats);
    bool makeLabTransforms();

    void* m_output = nullptr;                 // cmsHPROFILE
    void* m_srgb = nullptr;
    void* m_lab = nullptr;
    void* m_cmykToLab = nullptr;              // cmsHTRANSFORM
    void* m_srgbToLab = nullptr;
    // Per source profile (empty: sRGB), a transform of floats for colours and of bytes for pixels.
    std::map<std::pair<QByteArray, bool>, void*> m_transforms;
};

} // namespace quillmark::output
