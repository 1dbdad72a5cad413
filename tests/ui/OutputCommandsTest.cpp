// The window's Export command: the dialog starts where the settings say and remembers the
// choice, an existing file is replaced only after Yes, and the PDF path runs with its progress.

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "printing/CalibrationDialog.h"
#include "printing/OutputCommands.h"
#include "printing/SheetPrinter.h"
#include "settings/PrinterCalibration.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillmark {
namespace {

const document::ScreenMetrics kScreen{96, 96};

void buildLetterDesign(document::itemList_t& design)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen));
    settings::pageset_t setup;
    setup.units = settings::units::kInches;
    output::applyPreset(setup, settings::designType::kIllustrations, settings::units::kInches, 0);
    output::applyPageSetup(design, setup, settings::designType::kIllustrations, true,
                           output::PageSetupContext{kScreen, {10, 1, 0.25}, {10, 1, 0.25}});
}

// Runs `answer` on the next modal dialog of type T that opens, from inside its event loop.
template <typename T>
void answerNextDialog(std::function<void(T*)> answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(20);
}

// Closes any dialog still open after ten seconds, so that a dialog nobody answers fails the
// test instead of hanging it.
class Watchdog
{
public:
    Watchdog()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog was left open: " << dialog->metaObject()->className();
                dialog->close();
            }
        });
        m_timer.start(10000);
    }

private:
    QTimer m_timer;
};

// Types the name into the dialog's name box and presses Save, as a user would.
void chooseFile(QFileDialog* dialog, const QString& path)
{
    dialog->setDirectory(QFileInfo(path).absolutePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QFileInfo(path).fileName());
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(OutputCommands, ExportDialogRemembersTheFolderAndAsksBeforeReplacing)
{
    Watchdog watchdog;
    QTemporaryDir dir;
    document::itemList_t design;
    buildLetterDesign(design);
    settings::TParams params(kScreen);
    params.expdir = dir.path();
    params.expndx = 2;
    const QString target = dir.filePath(QStringLiteral("card.bmp"));

    QString startFolder, startFilter;
    answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        startFolder = dialog->directory().absolutePath();
        startFilter = dialog->selectedNameFilter();
        chooseFile(dialog, target);
    });
    EXPECT_TRUE(printing::exportDesign(nullptr, design, params));
    EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(startFilter, QStringLiteral("Bitmaps (*.bmp)"));
    EXPECT_TRUE(readAll(target).startsWith("BM"));
    EXPECT_EQ(params.expdir, QDir(dir.path()).absolutePath());
    EXPECT_EQ(params.expndx, 2);

    // The same name again: "Replace the existing file?" answered No writes nothing.
    QFile::remove(target);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    QString question;
    answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        chooseFile(dialog, target);
        answerNextDialog<QMessageBox>([&](QMessageBox* message) {
            question = message->text();
            message->button(QMessageBox::No)->click();
        });
    });
    EXPECT_FALSE(printing::exportDesign(nullptr, design, params));
    EXPECT_EQ(question, QStringLiteral("Replace the existing file?"));
    EXPECT_EQ(readAll(target), QByteArray("kept"));
}

// Picks a type in the dialog's list as a user does.
void chooseType(QFileDialog* dialog, const QString& filter)
{
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    const int index = types->findText(filter);
    ASSERT_GE(index, 0) << filter.toStdString();
    types->setCurrentIndex(index);
    emit types->activated(index);
    emit types->textActivated(filter);
}

// A name typed without an extension is written as the type chosen in the list, and the type is
// the one the next export starts with. The preview's picture offers only what a picture can be.
TEST(OutputCommands, ANameWithoutAnExtensionTakesTheChosenTypeWhichIsRemembered)
{
    Watchdog watchdog;
    QTemporaryDir dir;
    document::itemList_t design;
    buildLetterDesign(design);
    settings::TParams params(kScreen);
    params.expdir = dir.path();
    const struct { const char* filter; const char* name; const char* written; const char* starts; int remembered; } cases[] = {
        {"PNG Images (*.png)", "card", "card.png", "\x89PNG", 3},
        {"Bitmaps (*.bmp)", "card", "card.bmp", "BM", 2},
        {"PDF Documents (*.pdf)", "sheet", "sheet.pdf", "%PDF-", 4},
        {"JPEG Image Files (*.jpg *.jpeg)", "photo", "photo.jpg", "\xFF\xD8", 1},
        {"PNG Images (*.png)", "named.bmp", "named.bmp", "BM", 3},   // a typed extension decides
    };
    QString previous = QStringLiteral("JPEG Image Files (*.jpg *.jpeg)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString startFilter;
        answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
            startFilter = dialog->selectedNameFilter();
            chooseType(dialog, QString::fromLatin1(c.filter));
            chooseFile(dialog, dir.filePath(QString::fromLatin1(c.name)));
        });
        EXPECT_TRUE(printing::exportDesign(nullptr, design, params));
        EXPECT_EQ(startFilter, previous);
        EXPECT_TRUE(readAll(dir.filePath(QString::fromLatin1(c.written))).startsWith(c.starts));
        EXPECT_EQ(params.expndx, c.remembered);
        previous = QString::fromLatin1(c.filter);
    }

    // The preview offers the same types, starting with the one remembered: a picture type saves
    // the picture shown, PDF the design's items.
    QStringList exportOffers;
    answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        exportOffers = dialog->nameFilters();
        dialog->reject();
    });
    EXPECT_FALSE(printing::exportDesign(nullptr, design, params));
    const QImage preview(40, 30, QImage::Format_RGB32);
    const struct { const char* filter; const char* written; const char* starts; } previewCases[] = {
        {"PNG Images (*.png)", "preview.png", "\x89PNG"},
        {"PDF Documents (*.pdf)", "preview.pdf", "%PDF-"},
    };
    for (const auto& c : previewCases) {
        SCOPED_TRACE(c.written);
        QStringList offered;
        QString startFilter;
        answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
            offered = dialog->nameFilters();
            startFilter = dialog->selectedNameFilter();
            chooseType(dialog, QString::fromLatin1(c.filter));
            chooseFile(dialog, dir.filePath(QStringLiteral("preview")));
        });
        EXPECT_TRUE(printing::exportPreview(nullptr, preview, design, params));
        EXPECT_EQ(offered, exportOffers);
        EXPECT_EQ(startFilter, previous);
        EXPECT_TRUE(readAll(dir.filePath(QString::fromLatin1(c.written))).startsWith(c.starts));
        previous = QString::fromLatin1(c.filter);
    }
}

TEST(OutputCommands, ExportNeverWritesOverADesign)
{
    Watchdog watchdog;
    QTemporaryDir dir;
    document::itemList_t design;
    buildLetterDesign(design);
    settings::TParams params(kScreen);
    // A design under a picture's name, and a design's name for a file that is not there yet.
    const QString disguised = dir.filePath(QStringLiteral("labels.jpg"));
    ASSERT_EQ(document::writeDesign(design, disguised), std::nullopt);
    const QByteArray designBytes = readAll(disguised);
    const QImage preview(40, 30, QImage::Format_RGB32);
    const struct { const char* name; const char* says; bool previewPicture; } cases[] = {
        {"labels.jpg", "labels.jpg holds a design", false},
        {"labels.jpg", "labels.jpg holds a design", true},
        {"new.qlmk", "new.qlmk is a name for a design (.qlmk)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList said;
        answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
            chooseFile(dialog, dir.filePath(QString::fromLatin1(c.name)));
            answerNextDialog<QMessageBox>([&](QMessageBox* message) {
                said << message->text();
                QAbstractButton* ok = message->button(QMessageBox::Ok);
                (ok ? ok : message->button(QMessageBox::No))->click();
            });
        });
        EXPECT_FALSE(c.previewPicture ? printing::exportPreview(nullptr, preview, design, params)
                                      : printing::exportDesign(nullptr, design, params));
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QString::fromLatin1(c.says))) << said[0].toStdString();
    }
    EXPECT_EQ(readAll(disguised), designBytes);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.qlmk"))));
}

// While a sheet prints the window's events run, and with them anything that may change or close
// the design: the bands are drawn from a copy, so the print goes on to the end unharmed.
TEST(OutputCommands, APrintOutlivesTheDesignItWasStartedFrom)
{
    QTemporaryDir dir;
    auto design = std::make_unique<document::itemList_t>();
    buildLetterDesign(*design);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("sheet.pdf")));
    printer.setResolution(150);
    printing::choosePaper(printer, *design, kScreen);
    int calls = 0;
    const auto closeTheWindow = [&](std::int32_t, std::int32_t) {
        ++calls;
        design.reset();
        return true;
    };
    EXPECT_EQ(printing::printSheet(printer, *design, QString(), nullptr, closeTheWindow, kScreen), std::nullopt);
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("sheet.pdf"))).startsWith("%PDF-"));
}

TEST(OutputCommands, ExportToPdfRunsWithItsProgress)
{
    QTemporaryDir dir;
    document::itemList_t design;
    buildLetterDesign(design);
    const QString target = dir.filePath(QStringLiteral("sheet.pdf"));
    EXPECT_TRUE(printing::exportDesignTo(nullptr, design, target));
    EXPECT_TRUE(readAll(target).startsWith("%PDF-"));
}

TEST(OutputCommands, PdfIsWrittenAsThePdfOptionsSay)
{
    // Export and a PDF file chosen in the print dialog: every item as it is (no picture at all
    // for an empty sheet), or the sheet as one picture in tiles.
    Watchdog watchdog;
    QTemporaryDir dir;
    document::itemList_t design;
    buildLetterDesign(design);
    settings::TParams params(kScreen);
    for (const int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        params.pdfkind = kind;
        const QString target = dir.filePath(QStringLiteral("export%1.pdf").arg(kind));
        answerNextDialog<QFileDialog>([&](QFileDialog* dialog) { chooseFile(dialog, target); });
        EXPECT_TRUE(printing::exportDesign(nullptr, design, params));
        EXPECT_EQ(readAll(target).contains("/Subtype /Image"), kind == 2);
    }

    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    answerNextDialog<QPrintDialog>([&](QPrintDialog* dialog) {
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(printed);
        dialog->printer()->setCopyCount(2);
        // done() takes the printer as it is; accept() would read the dialog's own boxes first.
        dialog->done(QDialog::Accepted);
    });
    EXPECT_TRUE(printing::printDesign(nullptr, design, QStringLiteral("Letter"), QString(), settings::PrinterCalibration{},
                                        output::PdfChoice{}));
    const QByteArray pdf = readAll(printed);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 2) << "one page a copy";
}

// The calibration dialog edits a copy of every printer's offset, which OK hands back; printing to
// a PDF file from the print dialog is moved by the offset kept for it, as either kind of PDF.
TEST(OutputCommands, CalibrationMovesPrintsByThePrintersOwnOffset)
{
    Watchdog watchdog;
    settings::TParams params(kScreen);
    params.calibration.set(QStringLiteral("Office"), 1, 1);
    const auto boxes = [](QDialog* dialog) {
        return std::pair{dialog->findChild<QDoubleSpinBox*>(QStringLiteral("offsetXBox")),
                         dialog->findChild<QDoubleSpinBox*>(QStringLiteral("offsetYBox"))};
    };
    for (const bool ok : {false, true}) {
        answerNextDialog<QDialog>([&](QDialog* dialog) {
            ASSERT_EQ(dialog->objectName(), QStringLiteral("PrinterCalibration"));
            auto* printer = dialog->findChild<QComboBox*>(QStringLiteral("printerBox"));
            ASSERT_NE(printer, nullptr);
            printer->setCurrentIndex(printer->findText(QStringLiteral("Office")));
            const auto [x, y] = boxes(dialog);
            EXPECT_EQ(std::pair(x->value(), y->value()), std::pair(1.0, 1.0));
            printer->setCurrentIndex(printer->findText(printing::kPrintToFile));
            EXPECT_EQ(std::pair(x->value(), y->value()), std::pair(0.0, 0.0));
            x->setValue(2);
            y->setValue(-1);
            dialog->done(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(printing::calibratePrinters(nullptr, nullptr, params), ok);
        EXPECT_EQ(params.calibration.offsetFor(printing::kPrintToFile).xMm, ok ? 2 : 0);
        EXPECT_EQ(params.calibration.offsetFor(QStringLiteral("Office")).xMm, 1);
    }

    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftoppm) are not installed";
    QTemporaryDir dir;
    document::itemList_t design;
    buildLetterDesign(design);
    document::itemRec_t* line = design.append(document::kind::kLine);
    line->item.x1 = line->item.x2 = 200;
    line->item.y1 = 100;
    line->item.y2 = 400;
    line->item.lineWeight = 0.5;
    line->item.lineWidthPx = 2;
    line->setStackOrder(1);
    document::deriveFields(*line);
    // The first column with ink on the page as poppler draws it at 150 dpi.
    const auto printedAt = [&](const QString& name, output::PdfKind kind, const settings::PrinterCalibration& calibration) {
        const QString path = dir.filePath(name);
        answerNextDialog<QPrintDialog>([&](QPrintDialog* dialog) {
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(path);
            dialog->printer()->setResolution(150);
            dialog->done(QDialog::Accepted);
        });
        EXPECT_TRUE(printing::printDesign(nullptr, design, name, QString(), calibration, output::PdfChoice{kind}));
        QProcess::execute(QStringLiteral("pdftoppm"), {"-r", "150", "-singlefile", path, path});
        const QImage page = QImage(path + ".ppm").convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < page.width(); ++x)
            for (int y = 0; y < page.height(); y += 4)
                if (qGray(page.pixel(x, y)) < 128)
                    return x;
        return -1;
    };
    for (const output::PdfKind kind : {output::PdfKind::Vector, output::PdfKind::Picture}) {
        SCOPED_TRACE(kind == output::PdfKind::Vector ? "vector" : "picture");
        const int plain = printedAt(QStringLiteral("plain.pdf"), kind, {});
        ASSERT_GT(plain, 0);
        // 2 mm is 11.8 pixels at 150 dpi: whole device pixels, 12 at 150 dpi, 24 at 300.
        EXPECT_NEAR(printedAt(QStringLiteral("moved.pdf"), kind, params.calibration) - plain, 12, 1);
    }
}

} // namespace
} // namespace quillmark
