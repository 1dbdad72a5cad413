#pragma once

#include "merge/LabelStandIns.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace quillmark::merge {
struct RecordCheck;
}

class QAction;
class QLabel;
class QToolBar;

namespace quillmark::app {

class TForm1;
class TSandbox;

// The Merge menu, Insert > Field and the record navigator: a design merged with a data file,
// the record the canvas shows, and the run of sheets that print and export walk.
class MergeCommands : public QObject
{
public:
    explicit MergeCommands(TForm1& form);

    void chooseDataFile();
    void editOptions();
    void removeDataFile();
    // 0 first, 1 previous, 2 next, 3 last.
    void step(int where);
    void showTokens(bool show);
    void insertField();

    // The active window changed, or its design did: the navigator follows.
    void activeChanged();

    // The sheets a print or export of the window walks (its records, numbers and dates), or
    // null when the design keeps no merge or its texts fill in nothing. False, after telling the user, when it cannot print
    // (the data file cannot be read, no records are chosen).
    // `drawn` is the copy of the window's design that is drawn instead of it, laid out anew (a
    // print shop's page), or null for the design itself.
    bool planRun(TSandbox& window, const QString& selection, std::unique_ptr<merge::MergeRun>& run,
                 const document::itemList_t* drawn = nullptr);
    // After a run: the fields the texts named that the data file lacks, said once.
    void reportRun(const merge::MergeRun& run);

private:
    struct State
    {
        // Shared with a print under way, which may outlive the window or its choice of file.
        std::shared_ptr<merge::MergeSource> source;
        QString loadedFrom;                     // the absolute path the source was read from
        merge::FieldTable fields;
        merge::CanvasStandIns standIns;
        std::int64_t record = 0;
        bool tokensShown = false;
        // Why the canvas does not show what it showed when the design was saved: its data file
        // is missing, unreadable or changed. Empty when all is as it was.
        QString notice;
    };
    State* stateOf(TSandbox& window, bool loadFromDesign);
    bool loadSource(TSandbox& window, State& state, const QString& absolutePath, bool tellProblems);
    QString absoluteDataPath(TSandbox& window, const QString& stored) const;
    QString designFolder(TSandbox& window) const;
    void show(TSandbox& window, State& state);
    // Names the records that cannot be printed; true when the user leaves them out.
    bool goOnWithoutBadRecords(const merge::RecordCheck& check);
    // Names the records whose texts are cut at their width; they print all the same.
    void reportCutTexts(const merge::RecordCheck& check);
    void updateNavigator();

    TForm1& m_form;
    std::map<TSandbox*, std::unique_ptr<State>> m_states;
    QToolBar* m_bar = nullptr;
    QAction* m_first = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_last = nullptr;
    QAction* m_tokens = nullptr;
    QLabel* m_position = nullptr;
    QToolBar* m_noticeBar = nullptr;
    QLabel* m_notice = nullptr;
};

} // namespace quillmark::app
