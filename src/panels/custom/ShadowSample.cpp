#include "panels/custom/ShadowSample.h"

#include "panels/ItemSample.h"

namespace quillmark::panels {

namespace {

constexpr std::int32_t kBoxColor = 0xC08040;     // a mid blue (red in the low byte)

} // namespace

QImage shadowSample(QSize size, std::int32_t elevation, std::int32_t fade, std::int32_t lightness,
                    std::int32_t lightDirection, const document::ScreenMetrics& metrics)
{
    return shadowBoxSample(size, elevation, fade, lightness, lightDirection, kBoxColor, metrics);
}

} // namespace quillmark::panels
