#pragma once

#include "editing/Arrange.h"

#include <QObject>

class QAction;

namespace quillmark::app {

class TForm1;

// The Arrange menu: align, distribute and centre on the card for the active design's selection,
// and the switch of the smart guides, which holds for every design.
class ArrangeCommands : public QObject
{
public:
    explicit ArrangeCommands(TForm1& form);

    void run(editing::ArrangeCommand command);
    // Arrange > Smart Guides: the setting turned over and shown on the entry.
    void toggleSmartGuides(QAction* entry);
    void showSmartGuides(QAction* entry) const;

private:
    TForm1& m_form;
};

} // namespace quillmark::app
