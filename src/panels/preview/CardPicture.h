#pragma once

#include "render/FoldGuides.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace quillmark::panels {

// A picture with a white border of 10 pixels, the size of both together, for a scroll area that
// centres it. Clicks are reported in the picture's own pixels. Fold guides are shown over the
// picture without becoming part of it.
class CardPicture : public QWidget
{
public:
    static constexpr int kBorder = 10;

    explicit CardPicture(QWidget* parent);
    // A scroll area ("ScrollBox1") of `owner` that centres a new picture ("Image3"), its scroll
    // bars drawn so that their handles stand out beside a white sheet (SheetScrollBarStyle).
    static QScrollArea* centredIn(QWidget* owner, CardPicture*& picture);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // In the picture's pixels; they stay until replaced.
    void setFoldGuides(const render::FoldGuides& guides);
    std::function<void(QPoint)> clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    render::FoldGuides m_folds;
};

} // namespace quillmark::panels
