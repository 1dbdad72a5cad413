#pragma once

#include <QProxyStyle>

namespace quillmark::panels {

// The scroll bars beside a sheet picture. The desktop's own bars draw a light handle in a darker
// groove; next to a white sheet the light handle disappears into the paper and the darker rest
// of the groove is what the eye takes for the handle, so that the bars seemed to sit at the far
// end of a sheet shown from its start and to move against the wheel. Here the groove is light
// and the handle a clear grey with an outline, darker while it is pointed at or dragged.
class SheetScrollBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace quillmark::panels
