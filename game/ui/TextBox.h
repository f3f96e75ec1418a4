// A box of wrapped text shown a page at a time on the level's GUI: the text is wrapped to the box's
// width with its ".dsfont" font, each line of the page becomes a text element of the current
// GuiManager, and the characters appear typewriter fashion with a tick sound. The interact button turns
// to the next page once the page is shown, the jump button back. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resource/qzResourceHandleSlot.h"
#include "engine/text/WrapText.h"

class DsFont;
class GuiManager;
class TextBoxManager;
struct FontNode;

struct TextBoxRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class TextBox {
public:
    static constexpr uint32_t kMaxLines = 2048;
    static constexpr uint32_t kFirstLabelId = 2000;
    static constexpr uint32_t kLabelIdCount = 512;
    static constexpr int32_t kOne = 4096; // 20.12: one pixel, one character, one second
    static constexpr int32_t kFrameTime = 68;
    static constexpr float kTickInterval = 0.05f;
    static constexpr int32_t kTickSound = 225;
    static constexpr int32_t kDefaultLineSpacing = 20;
    static constexpr const char* kTextTable = "TavinkaText.loctext";
    static constexpr uint32_t kLabelColour = 0x6ACCFFFF;
    static constexpr float kLabelScale = 0.3f;
    static constexpr uint32_t kRecordSize = 18;

    // A list a box may be linked into by its manager.
    enum List : uint8_t { kList_Active = 0, kList_Idle = 1, kList_Queue = 2, kListCount = 3 };

    // A raw text (copied) in the named font.
    TextBox(const char* text, const char* fontName, int32_t labelX, int32_t labelY, int32_t lineSpacing,
            uint8_t fontSlot, const TextBoxRect& rect);
    // The text of a string id in a table, in the named font.
    TextBox(const char* stringId, const char* tableName, uint32_t languageHash, const char* fontName,
            uint8_t fontSlot, const TextBoxRect& rect);
    // The text of a string id of "TavinkaText.loctext" in the current language, in a font node the
    // caller holds (the box takes a use of its own).
    TextBox(const char* stringId, FontNode* font, int32_t labelX, int32_t labelY, const TextBoxRect& rect);
    virtual ~TextBox();
    TextBox(const TextBox&) = delete;
    TextBox& operator=(const TextBox&) = delete;

    // Typewriter step, page turning, state timer.
    virtual int Update();
    virtual int FirstFrame() { return 1; }
    virtual int SettleState();
    // Gives each label of the page its glyph limit and shows it.
    virtual void Draw();
    virtual void FillRecord(uint8_t* record) const;
    virtual bool IsLastPage() const;
    virtual bool Show();
    virtual bool Hide();
    virtual bool WantsNextPage() const;
    virtual void NextPage();
    virtual bool WantsPreviousPage() const;
    virtual void PreviousPage();

    // Loads the font by name into slot 1 when slot is 1, else slot 0.
    void SetFont(const char* fontName, uint8_t slot);
    // Uses a font the caller keeps (it must outlive the box's use of it) in slot 1 when slot is 1, else 0.
    void UseFont(const DsFont* font, uint8_t slot);
    // Wraps the text (copied) with the font of slot and lays out from line 0.
    void SetText(const char* text, uint8_t slot);
    // Shows count lines from first (both clamped to the text).
    void ShowLines(int32_t first, int32_t count);
    void Layout(uint32_t first);

    const std::string& Text() const { return m_text; }
    uint32_t LineCount() const { return uint32_t(m_lines.size()); }
    const LineRecord& Line(uint32_t i) const { return m_lines[i]; }
    uint32_t FirstLine() const { return m_firstLine; }
    int32_t VisibleLineCount() const { return m_visibleLines; }
    int32_t LinesPerPage() const { return m_linesPerPage; }
    uint32_t VisibleGlyphCount() const { return m_visibleGlyphs; }
    // The labels of the page's lines, in line order, and the manager they joined.
    const std::vector<uint32_t>& LabelIds() const { return m_labelIds; }
    GuiManager* LabelGui() const { return m_gui; }
    // How many of the label ids are held by live boxes.
    static uint32_t LiveLabelCount();
    // Tests: the tick timer all boxes share.
    static void ResetTickTimer();

    // The manager that owns the box, and where it is linked in a manager's lists.
    TextBoxManager* owner = nullptr;
    struct Link {
        TextBoxManager* manager = nullptr; // the manager whose list holds the box, if any
        TextBox* prev = nullptr;
        TextBox* next = nullptr;
    };
    Link links[kListCount];

    bool shown = false;
    bool finished = false; // on the last page and fully revealed
    uint8_t fontSlot = 0;  // 0 regular, 1 alternate; any other value lays nothing out
    uint8_t fontFlags = 0; // kept for the box's creator
    int32_t labelX = 0, labelY = 0;
    int32_t lineSpacing = 0; // between the labels, pixels
    TextBoxRect rect;
    std::string stringId;
    int32_t extraLineSpacing = kOne; // 20.12 pixels added to the font's line height
    int32_t revealSpeed = 0;         // 20.12 characters per frame
    int32_t revealed = kOne;         // 20.12 characters
    int32_t previousRevealed = 0;
    int32_t state = -1, previousState = -1;
    int32_t framesInState = 0;
    int32_t timeInState = 0, previousTimeInState = -1; // 20.12 seconds

private:
    void Reset();
    const DsFont* FontOf(uint8_t slot) const;
    void ReleaseFont(uint32_t slot);
    void OpenTable(const char* tableName);
    void RemoveLabels();
    int32_t LinePitch() const;
    uint32_t PageLineCount() const;

    FontNode* m_fontNodes[3] = {};
    const DsFont* m_fonts[2] = {};
    qzResourceHandleSlot m_table;
    std::string m_text;
    std::vector<LineRecord> m_lines;
    std::vector<char> m_openMarker; // the marker open where each line starts, 0 for none
    WrapResult m_wrap;
    uint32_t m_firstLine = 0;
    int32_t m_visibleLines = 0;
    int32_t m_linesPerPage = 0;
    uint32_t m_visibleGlyphs = 0;
    std::vector<uint32_t> m_labelIds;
    GuiManager* m_gui = nullptr;
};
