#pragma once

#include "panels/FineTunePanel.h"

#include <functional>

class QLabel;
class QWidget;

namespace quillmark::panels {

// The clip editor's options panel, left of its picture view (titled "Preview"). "Clips" chooses
// how the picture goes in (the whole picture, rectangular or round clips) and, once outlines
// exist, sums them up; "Effects" sets the frame, frame colour, shadow and 3-D frame that the
// inserted clips receive, straight into the settings.
//
// The panel decides nothing about the editor: it shows what it is told and reports choices.
class TPictbox : public FineTunePanel
{
public:
    // 0 entire image, 1 rectangular clips, 2 round clips: the index of the Insert list.
    using InsertModeChosen = std::function<void(int index)>;

    TPictbox(ShellServices& shell, QWidget* parent);
    ~TPictbox() override;

    void reloadLists() override;

    // The list's entry, and the instructions that go with it (emits nothing).
    void showInsertMode(int index);
    int insertModeShown() const;
    // Live outlines: none shows the Insert list, any shows the summary instead.
    void showOutlineCounts(int rectangular, int round);

    void onInsertModeChosen(InsertModeChosen handler) { m_modeChosen = std::move(handler); }
    // The "Insert" link of the entire-image instructions: the host's Insert button.
    void onInsertLink(std::function<void()> handler) { m_insertLink = std::move(handler); }
    // The "clips" link: the list goes to "Clips" and the rectangular-outline tool is chosen.
    void onClipsLink(std::function<void()> handler) { m_clipsLink = std::move(handler); }
    // The pointer is over the "clips" link (true), or has left it or the link went away.
    void onClipsLinkHovered(std::function<void(bool)> handler) { m_clipsHover = std::move(handler); }

    static QString summaryLine(int count, bool round);

private:
    void fillEffects();
    void showClipsInstructions();
    void showEffectsInstructions();
    void showInstructionsOfTab(int tab);
    bool clipsLinkShown() const;
    void linkMayHaveGone();

    SampleList* ComboBox4 = nullptr;       // Insert: Entire image, Clips, Round clips
    QLabel* Label5 = nullptr;              // "Summary"
    QLabel* Summary1 = nullptr;            // rectangular clips
    QLabel* Summary2 = nullptr;            // round clips
    SampleList* ComboBox1 = nullptr;       // Frame
    SampleList* ComboBox2 = nullptr;       // Frame Color
    SampleList* ComboBox3 = nullptr;       // Shadow
    SampleList* ComboBox5 = nullptr;       // Frame 3-D
    bool m_outlines = false;

    InsertModeChosen m_modeChosen;
    std::function<void()> m_insertLink;
    std::function<void()> m_clipsLink;
    std::function<void(bool)> m_clipsHover;

    // The tab chosen last, for as long as the program runs.
    static inline int s_lastTab = 0;
};

} // namespace quillmark::panels
