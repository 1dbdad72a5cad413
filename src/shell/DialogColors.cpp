/*
 * Converts the colour dialog's sixteen custom slots between settings texts and colours, and runs
 * the dialog with them. runCustomColorDialog loads the texts into QColorDialog's shared custom
 * colours, then shows the dialog or passes it to the test responder. It copies the slots back and
 * records the chosen colour through keepDialogColor.
 */
#include "shell/DialogColors.h"

#include <QColorDialog>

#include <algorithm>

namespace quillmark::shell {

namespace {

ColorDialogResponder& responder()
{
    // There is one responder for the whole process, created empty on first use.
    static ColorDialogResponder r;
    return r;
}

// What the dialog shows in a slot that holds no colour.
const QColor kUnusedSlot = Qt::white;

} // namespace

std::optional<QColor> dialogColorOf(const QString& text)
{
    const QString t = text.trimmed();
    // At most six hex digits are accepted, so the value fits in three bytes.
    if (t.isEmpty() || t.size() > 6)
        return std::nullopt;
    bool ok = false;
    const uint colorRef = t.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The lowest byte is red: "0000FF" gives pure red.
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

QString dialogColorText(const QColor& color)
{
    const uint colorRef = uint(color.red()) | uint(color.green()) << 8 | uint(color.blue()) << 16;
    return QStringLiteral("%1").arg(colorRef, 6, 16, QLatin1Char('0')).toUpper();
}

void keepDialogColor(DialogColorTexts& colors, const QColor& chosen)
{
    const QColor rgb = chosen.toRgb();
    const auto same = [&](const QString& text) {
        const auto c = dialogColorOf(text);
        return c && c->rgb() == rgb.rgb();
    };
    if (std::any_of(colors.begin(), colors.end(), same))
        return;
    // A slot counts as unused when its text does not parse, even if the text is not empty.
    const auto unused = std::find_if(colors.begin(), colors.end(), [](const QString& t) { return !dialogColorOf(t); });
    if (unused != colors.end()) {
        *unused = dialogColorText(rgb);
        return;
    }
    // When all slots are full, every entry shifts one place forward and the first slot's colour is
    // dropped.
    std::rotate(colors.begin(), colors.begin() + 1, colors.end());
    colors.back() = dialogColorText(rgb);
}

std::optional<QColor> runCustomColorDialog(QWidget* parent, DialogColorTexts& colors, const QColor& initial)
{
    // Only slots that both the dialog and the array have are copied.
    const int count = std::min<int>(QColorDialog::customCount(), int(colors.size()));
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, dialogColorOf(colors[i]).value_or(kUnusedSlot));

    QColorDialog dialog(initial, parent);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    // The platform's own dialog may not offer the custom colours at all.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    std::optional<QColor> chosen;
    if (responder())
        chosen = responder()(dialog);
    else if (dialog.exec() == QDialog::Accepted)
        chosen = dialog.selectedColor();
    // Cancel returns before the slots are read back, so `colors` is left untouched.
    if (!chosen || !chosen->isValid())
        return std::nullopt;

    for (int i = 0; i < count; ++i) {
        const QColor shown = QColorDialog::customColor(i);
        // A slot that held nothing and still shows the plain colour stays unused.
        if (!dialogColorOf(colors[i]) && shown == kUnusedSlot)
            continue;
        colors[i] = dialogColorText(shown);
    }
    keepDialogColor(colors, *chosen);
    return chosen;
}

void setColorDialogResponder(ColorDialogResponder r) { responder() = std::move(r); }

} // namespace quillmark::shell
