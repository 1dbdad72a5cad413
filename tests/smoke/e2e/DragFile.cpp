// A drag source for the end-to-end tests: a small window that, pressed and moved, drags the files
// named on the command line as a file manager does (as file URLs), and ends when the drag is over:
//   e2e_drag FILE...
// It says where it is on standard output ("ready X Y WIDTH HEIGHT") once it shows, and exits 0
// when a program took the files, 1 when nobody did, a few seconds after the drop.
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource : public QRasterWindow
{
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(40, 160, 60)); }

    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_told) {
            m_told = true;
            std::printf("ready %d %d %d %d\n", x(), y(), width(), height());
            std::fflush(stdout);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || m_dragging)
            return;
        m_dragging = true;
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        // On the heap, as Qt asks: the target reads the files from it after the drop.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        // The target asks this program for the files only after the drop: it stays a while to
        // answer.
        QTimer::singleShot(3000, qApp, [done] { QCoreApplication::exit(done == Qt::IgnoreAction ? 1 : 0); });
    }

private:
    QList<QUrl> m_urls;
    bool m_told = false;
    bool m_dragging = false;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : application.arguments().mid(1))
        urls << QUrl::fromLocalFile(path);
    if (urls.isEmpty()) {
        std::fprintf(stderr, "usage: e2e_drag FILE...\n");
        return 2;
    }
    DragSource source(urls);
    source.setTitle(QStringLiteral("drag source"));
    source.setGeometry(20, 20, 80, 80);
    source.show();
    return application.exec();
}
