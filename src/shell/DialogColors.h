#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QColorDialog;
class QWidget;

namespace quillmark::shell {

// The colour dialog's sixteen custom colours as the settings keep them: one text per slot, the
// colour as six hex digits of its COLORREF (blue, green, red), an empty text for a slot not used.
using DialogColorTexts = std::array<QString, 16>;

// The colour of a slot's text; nothing for an empty or unreadable one.
std::optional<QColor> dialogColorOf(const QString& text);
QString dialogColorText(const QColor& color);

// A chosen colour that is not yet among the custom colours takes the first unused slot; when
// all sixteen are used, the first goes and the others move up, so the newest is last.
void keepDialogColor(DialogColorTexts& colors, const QColor& chosen);

// Shows the colour dialog with the custom colours and `initial` selected. On OK the custom
// colours are taken back from the dialog (the user may have added some), the chosen colour is
// kept among them, and it is returned; on Cancel nothing changes.
std::optional<QColor> runCustomColorDialog(QWidget* parent, DialogColorTexts& colors,
                                           const QColor& initial = Qt::white);

// Tests stand in for the user: the responder gets the dialog, set up as it would be shown, and
// returns the colour chosen or nothing for Cancel. An empty responder restores the real dialog.
using ColorDialogResponder = std::function<std::optional<QColor>(QColorDialog& dialog)>;
void setColorDialogResponder(ColorDialogResponder responder);

} // namespace quillmark::shell
