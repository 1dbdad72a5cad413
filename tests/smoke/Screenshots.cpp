// Pictures of the program for the documentation: the main window with the sample card at 100 %
// and at 300 %. Run under Xvfb: xvfb-run -s "-screen 0 1280x900x24" quillmark_screenshots DIR
#include "SampleDesign.h"

#include "app/HostWindow.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "panels/HostedPanel.h"
#include "panels/picture/ClipView.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QToolButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace quillmark;

int main(int argc, char** argv)
{
    // The XDG variables point into a temporary folder, and they are set before QApplication reads
    // them. Settings, data and cache written during the run go there and are deleted when the
    // folder is.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toLocal8Bit());
    QApplication application(argc, argv);
    // The usage check comes after QApplication, which takes its own arguments out of argc and
    // argv.
    if (argc < 2) {
        QTextStream(stderr) << "usage: quillmark_screenshots OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    // Settings live only in memory. The setupdone value is stored before the form is built from
    // the environment that points at this store.
    settings::MemorySettingsStore store;
    store.setValue(settings::storeKey::kSettings, QStringLiteral("setupdone"), 1);
    app::AppEnvironment environment;
    environment.store = &store;
    app::TForm1 form(environment);
    form.setGeometry(40, 30, 1200, 840);
    form.show();
    QTest::qWait(700);   // the start-up design

    const QString card = home.filePath(QStringLiteral("Birthday card.qlmk"));
    test::writeSampleCard(card);
    // The opened card becomes the active sandbox. Its MDI sub-window is then stretched over the
    // whole area's viewport, so the card fills the picture.
    form.openRequest(card);
    app::TSandbox* window = form.activeSandbox();
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    sub->setGeometry(QRect(QPoint(0, 0), form.mdiArea()->viewport()->size()));
    form.switchPage(1024, false, true);   // a line was drawn: the next actions show
    QTest::qWait(1500);

    // Grabs the form's window from the screen. The saved path goes to standard output, or a
    // failure to standard error; a failed save does not stop the run.
    const auto shoot = [&](const QString& name) {
        const QPixmap picture = form.screen()->grabWindow(form.winId());
        const QString path = out.filePath(name);
        if (!picture.save(path))
            QTextStream(stderr) << "cannot write " << path << '\n';
        else
            QTextStream(stdout) << path << '\n';
    };
    shoot(QStringLiteral("main-window-100.png"));

    // The scroll positions are set after the zoom, because QScrollBar::setValue clamps to whatever
    // range the bar has at that moment.
    form.setZoom(3.0);
    auto* barX = window->findChild<QScrollBar*>(QStringLiteral("ScrollBarX"));
    auto* barY = window->findChild<QScrollBar*>(QStringLiteral("ScrollBarY"));
    barX->setValue(1400);
    barY->setValue(250);
    QTest::qWait(1500);
    shoot(QStringLiteral("main-window-300.png"));
    // The fine-tune panels of the left column: tool pages as the tools show them, item pages with
    // an item of the card selected.
    form.setZoom(1.0);
    // The panel column is found by object name. If it is absent, shootPanel reports every panel
    // picture as unwritable instead of dereferencing null.
    QWidget* column = form.findChild<QWidget*>(QStringLiteral("Panel3"));
    const auto shootPanel = [&](const QString& name) {
        // Each grab waits 400 ms so the column can repaint after the page switch. grab() renders
        // the widget itself rather than the screen.
        QTest::qWait(400);
        const QString path = out.filePath(name);
        if (!column || !column->grab().save(path))
            QTextStream(stderr) << "cannot write " << path << '\n';
        else
            QTextStream(stdout) << path << '\n';
    };
    // Pairs each file name with the page number handed to switchPage.
    const struct
    {
        const char* name;
        int page;
    } toolPages[] = {{"panel-pointer.png", 20}, {"panel-line-tool.png", 98}, {"panel-shape-tool.png", 105},
                     {"panel-text-tool.png", 300}};
    for (const auto& t : toolPages) {
        form.switchPage(t.page, false, true);
        shootPanel(QString::fromLatin1(t.name));
    }
    const struct
    {
        const char* name;
        std::int32_t kind;
        int page;
    } itemPages[] = {{"panel-line-item.png", document::kind::kLine, 99},
                     {"panel-shape-item.png", document::kind::kStar, 206},
                     {"panel-text-item.png", document::kind::kText, 301}};
    for (const auto& t : itemPages) {
        // Selects only the first live class-0 item of the wanted kind. If there is none, the panel
        // is photographed with the selection unchanged.
        for (document::itemRec_t& r : window->design()) {
            if (r.isClass0() && r.isLive() && r.item.kind == t.kind) {
                window->design().selectOnly(&r);
                break;
            }
        }
        window->repaintDesign();
        form.switchPage(t.page, false, true);
        shootPanel(QString::fromLatin1(t.name));
    }

    // The clip editor on a picture of our own: two rectangular outlines and a round one.
    QImage picture(640, 420, QImage::Format_RGB32);
    {
        // The painter lives in its own block, so it has finished with the image before the image
        // is saved.
        QPainter p(&picture);
        QLinearGradient sky(0, 0, 0, 420);
        sky.setColorAt(0, QColor(70, 130, 200));
        sky.setColorAt(1, QColor(250, 220, 160));
        p.fillRect(picture.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(250, 200, 60));
        p.drawEllipse(QPoint(470, 120), 60, 60);
        p.setBrush(QColor(60, 120, 60));
        p.drawPolygon(QPolygon({QPoint(0, 420), QPoint(180, 200), QPoint(360, 420)}));
        p.drawPolygon(QPolygon({QPoint(220, 420), QPoint(430, 240), QPoint(640, 420)}));
    }
    // The picture is saved as BMP in the temporary folder and opened for insertion from there.
    const QString picturePath = home.filePath(QStringLiteral("Hills.bmp"));
    picture.save(picturePath);
    form.openPictureInsertion(picturePath);
    QTest::qWait(800);
    app::HostWindow* host = form.hostX();
    host->setGeometry(60, 60, 1000, 640);
    QTest::qWait(400);
    // Without the view, every clip step is skipped and the editor is photographed as it opened.
    auto* view = host->findChild<panels::ClipView*>(QStringLiteral("PaintBox1"));
    // A button missing by that object name is skipped silently.
    const auto click = [&](const char* button) {
        if (auto* b = host->findChild<QToolButton*>(QString::fromLatin1(button)))
            b->click();
    };
    // Two separate clicks with a move between them, 300 ms apart, not a press-and-drag.
    const auto outline = [&](QPoint from, QPoint to) {
        QTest::mouseClick(view, Qt::LeftButton, {}, from);
        QTest::qWait(300);
        QTest::mouseMove(view, to);
        QTest::mouseClick(view, Qt::LeftButton, {}, to);
        QTest::qWait(300);
    };
    if (view) {
        click("RectClipTool");
        outline({40, 40}, {250, 200});
        outline({300, 230}, {600, 390});
        click("RoundClipTool");
        outline({470, 120}, {540, 120});
        click("Redraw");        // the options page with its summary instead of the hint
        click("PointerTool");
        // The pointer click falls at x 40, on the left edge of the first outline's span 40..250 ×
        // 40..200.
        QTest::mouseClick(view, Qt::LeftButton, {}, {40, 120});
    }
    QTest::qWait(600);
    const QString editorShot = out.filePath(QStringLiteral("clip-editor.png"));
    if (!host->grab().save(editorShot))
        QTextStream(stderr) << "cannot write " << editorShot << '\n';
    else
        QTextStream(stdout) << editorShot << '\n';
    // The exit code is 0 even if some picture could not be written; only standard error tells.
    host->hideHost();

    form.close();
    return 0;
}
