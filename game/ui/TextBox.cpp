/*
 * Breaks a text into lines that fit a rectangle and shows them a page at a time, typed out code
 * point by code point. Setting a text wraps it and lays out the first page, which gives its lines
 * text overlays in a GUI manager. After that, a per-frame update moves a fixed-point reveal count
 * and turns pages on button presses, and drawing turns the count into a glyph limit for each
 * overlay. The rectangle and font must be in place before the text, since wrapping uses both.
 * Overlay ids and the tick timer are shared between boxes.
 */
#include "game/ui/TextBox.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstring>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/text/TextStream.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/HashNodeCache.h"
#include "game/gfx/GuiManager.h"
#include "game/ui/DsFont.h"
#include "game/ui/DsFontMetrics.h"
#include "game/ui/FontNode.h"
#include "game/ui/LocTable.h"
#include "game/ui/TextBoxManager.h"
#include "game/world/GameTick.h"

namespace {

// Shared by every box: the tick sounds at a steady pace however many boxes type.
float g_tickTimer = TextBox::kTickInterval;

// Label ids cycle through 2000..2511; an id still held by a live label is passed over.
std::bitset<TextBox::kLabelIdCount> g_liveLabels;
// An index from 0, not an id. It moves on after each try, so a label just freed is not the next
// one handed out.
uint32_t g_nextLabel = 0;

// Tries each index once, starting after the last one tried. The result 0 means that all are taken,
// and callers must check for it. An id handed out stays reserved until FreeLabelId gets it back.
uint32_t AllocateLabelId() {
    for (uint32_t i = 0; i < TextBox::kLabelIdCount; ++i) {
        const uint32_t index = g_nextLabel;
        g_nextLabel = (g_nextLabel + 1) % TextBox::kLabelIdCount;
        if (g_liveLabels[index]) continue;
        g_liveLabels[index] = true;
        return TextBox::kFirstLabelId + index;
    }
    return 0;
}

// Ids outside the label range, such as the 0 of a failed allocation, are ignored.
void FreeLabelId(uint32_t id) {
    if (id >= TextBox::kFirstLabelId && id < TextBox::kFirstLabelId + TextBox::kLabelIdCount)
        g_liveLabels[id - TextBox::kFirstLabelId] = false;
}

// '#' and '%' open a colour; the same marker closes it, the other one takes its place.
char ToggleMarker(char open, char c) {
    // With '#' open, another '#' gives 0 (no colour), while '%' gives '%'.
    return open == c ? 0 : c;
}

// Each byte after the first carries six bits. U+00E9, for example, becomes 0xC0 | 3 and 0x80 |
// 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | c >> 6));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | c >> 12));
        out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | c >> 18));
        out.push_back(char(0x80 | (c >> 12 & 0x3F)));
        out.push_back(char(0x80 | (c >> 6 & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The label text of a line: typographic quotes and the ellipsis in the plain forms the atlas font has,
// led by the marker still open from the lines before. The line is read as the wrap read it, so a
// broken sequence shows as U+FFFD and the label has the code points the glyph limits count.
std::string ConvertLine(const LineRecord& line, char openMarker) {
    std::string out;
    out.reserve(line.codePoints + 3);
    if (openMarker) out.push_back(openMarker);
    // The limit counts code points, not bytes, so the line ends where the wrap ended it even with
    // multi-byte characters.
    TextStream stream(line.start, line.codePoints);
    for (uint32_t c = stream.Next(); c != 0; c = stream.Next()) {
        if (c == 0x2019)
            out.push_back('\'');
        else if (c == 0x201C || c == 0x201D)
            out.push_back('"');
        else if (c == 0x2026)
            out += "...";
        else
            AppendUtf8(out, c);
    }
    return out;
}

// How many code points of a line's label show its first count code points.
uint32_t LabelGlyphs(const LineRecord& line, uint32_t count, char openMarker) {
    // Draw passes what is left for the whole rest of the page, which can be more than this line
    // holds.
    count = std::min(count, line.codePoints);
    // A leading marker counts only once something of the line shows.
    if (count == 0) return 0;
    uint32_t glyphs = openMarker ? 1 : 0;
    TextStream stream(line.start, count);
    // An ellipsis takes three places in the label. With an open marker and four code points of
    // which one is an ellipsis, the limit is 1 + 3 + 3 = 7.
    for (uint32_t c = stream.Next(); c != 0; c = stream.Next()) glyphs += c == 0x2026 ? 3 : 1;
    return glyphs;
}

} // namespace

// Reset clears the slot, the rectangle and the fonts, so it has to run before they are set.
// SetText comes last because it wraps with them.
TextBox::TextBox(const char* text, const char* fontName, int32_t labelX, int32_t labelY, int32_t lineSpacing,
                 uint8_t fontSlot, const TextBoxRect& rect) {
    Reset();
    this->labelX = labelX;
    this->labelY = labelY;
    this->lineSpacing = lineSpacing;
    this->fontSlot = fontSlot;
    this->rect = rect;
    SetFont(fontName, fontSlot);
    SetText(text, fontSlot);
}

// Takes the text from a string table in the given language. When the table cannot be opened, the
// not-found text is shown in its place. The label position and line spacing keep the 0 that Reset
// gave them.
TextBox::TextBox(const char* stringId, const char* tableName, uint32_t languageHash, const char* fontName,
                 uint8_t fontSlot, const TextBoxRect& rect) {
    Reset();
    this->fontSlot = fontSlot;
    this->rect = rect;
    this->stringId = stringId ? stringId : "";
    OpenTable(tableName);
    LocTable table;
    LocTable* view = m_table.Handle() && table.Open(m_table.Handle()) ? &table : nullptr;
    const char* text =
        view ? view->LookupByLanguageHash(this->stringId.c_str(), languageHash) : LocTable::kStringIdNotFound;
    SetFont(fontName, fontSlot);
    SetText(text, fontSlot);
}

// Uses a font node the caller already has, and the current language. The node is kept in the third
// slot while its font serves as slot 0, which is the slot the text is wrapped with.
TextBox::TextBox(const char* stringId, FontNode* font, int32_t labelX, int32_t labelY,
                 const TextBoxRect& rect) {
    Reset();
    this->labelX = labelX;
    this->labelY = labelY;
    lineSpacing = kDefaultLineSpacing;
    this->rect = rect;
    this->stringId = stringId ? stringId : "";
    if (font) {
        // This use is given back when ReleaseFont clears the third slot.
        ++font->useCount;
        m_fontNodes[2] = font;
        m_fonts[0] = &font->font;
    }
    OpenTable(kTextTable);
    LocTable table;
    LocTable* view = m_table.Handle() && table.Open(m_table.Handle()) ? &table : nullptr;
    const char* text = view ? view->LookupByLanguageHash(this->stringId.c_str(), LocTable::CurrentLanguage())
                            : LocTable::kStringIdNotFound;
    SetText(text, fontSlot);
}

// A box may still be linked in a manager's list here. Unlinking it keeps the list from pointing at
// a destroyed box.
TextBox::~TextBox() {
    for (uint32_t slot = 0; slot < 3; ++slot) ReleaseFont(slot);
    m_table.Release();
    RemoveLabels();
    for (uint32_t list = 0; list < kListCount; ++list)
        if (links[list].manager) links[list].manager->Unlink(this, list);
}

// Puts the box in state 1, which SettleState ends after one update. Fonts, table and labels are
// released rather than just cleared, because the box holds a use of them.
void TextBox::Reset() {
    previousState = state;
    state = 1;
    framesInState = 0;
    timeInState = 0;
    previousTimeInState = -1;
    owner = nullptr;
    for (uint32_t slot = 0; slot < 3; ++slot) ReleaseFont(slot);
    m_table.Release();
    RemoveLabels();
    rect = {};
    stringId.clear();
    m_text.clear();
    m_lines.clear();
    m_openMarker.clear();
    m_wrap = {};
    shown = finished = false;
    fontSlot = fontFlags = 0;
    labelX = labelY = lineSpacing = 0;
    m_firstLine = 0;
    m_visibleLines = m_linesPerPage = 0;
    m_visibleGlyphs = 0;
    // One whole pixel between lines, on top of the font's height.
    extraLineSpacing = kOne;
    revealed = kOne;
    previousRevealed = 0;
    revealSpeed = 0;
}

const DsFont* TextBox::FontOf(uint8_t slot) const {
    return slot <= 1 ? m_fonts[slot] : nullptr;
}

// A font's data lies inside its node, so pointers to it are cleared before the node is released.
// When slot 0 holds the same node in its own right, its pointer stays, since that use is still
// counted.
void TextBox::ReleaseFont(uint32_t slot) {
    FontNode* node = m_fontNodes[slot];
    if (slot < 2) m_fonts[slot] = nullptr;
    // A font lent through UseFont has no node, so dropping the pointer is enough.
    if (!node) return;
    // The third slot's font may stand in for slot 0.
    if (slot == 2 && m_fonts[0] == &node->font && m_fontNodes[0] != node) m_fonts[0] = nullptr;
    m_fontNodes[slot] = nullptr;
    FontNode::Release(node);
}

// Any slot but 1 means slot 0. If loading fails the slot ends up empty. Lines already wrapped are
// not redone, so a new font needs SetText again.
void TextBox::SetFont(const char* fontName, uint8_t slot) {
    const uint32_t target = slot == 1 ? 1 : 0;
    FontNode* node = nullptr;
    qzResourceManager* manager = qzServices::ResourceManager();
    if (manager && fontName) {
        if (qzResourceHandle* handle = manager->Acquire(fontName)) {
            uint32_t size = 0;
            LoadedData(handle, &size);
            node = FontNode::Acquire(handle);
            manager->Release(handle);
        }
    }
    if (!node) qzPrintf("TextBox::SetFont : no font %s\n", fontName ? fontName : "(none)");
    // The old font goes after the new one is acquired, so setting the same font again does not
    // drop its last use in between.
    ReleaseFont(target);
    m_fontNodes[target] = node;
    m_fonts[target] = node ? &node->font : nullptr;
}

// The font is borrowed: the box does not release it, so it must outlive its use here.
void TextBox::UseFont(const DsFont* font, uint8_t slot) {
    const uint32_t target = slot == 1 ? 1 : 0;
    ReleaseFont(target);
    m_fonts[target] = font;
}

// On failure nothing is held, which is why the constructors test the handle before they open the
// table.
void TextBox::OpenTable(const char* tableName) {
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !tableName) return;
    qzResourceHandle* handle = manager->Acquire(tableName);
    if (!handle) return;
    uint32_t size = 0;
    LoadedData(handle, &size);
    m_table.Hold(manager, handle);
}

// Forgetting the manager lets the next Layout join whichever is current then.
void TextBox::RemoveLabels() {
    for (uint32_t id : m_labelIds) {
        if (m_gui) m_gui->RemoveOverlay(id);
        FreeLabelId(id);
    }
    m_labelIds.clear();
    m_gui = nullptr;
}

// Decides how many lines fit on a page; the distance between labels is lineSpacing instead. With
// extraLineSpacing at kOne, a font 12 high gives 13.
int32_t TextBox::LinePitch() const {
    const DsFont* font = FontOf(fontSlot);
    const int64_t height = font ? int64_t(font->LineHeight()) : 0;
    return int32_t(std::clamp<int64_t>(extraLineSpacing / kOne + height, INT32_MIN, INT32_MAX));
}

// A rectangle without width leaves the old text and labels untouched. Without a usable font the
// text is kept but has no lines. The reveal count is not restarted here.
void TextBox::SetText(const char* text, uint8_t slot) {
    if (rect.x1 == rect.x0) return;
    // The line records point into this copy, so it must not change without a new wrap.
    m_text = text ? text : "";
    m_lines.clear();
    m_openMarker.clear();
    m_wrap = {};
    const DsFont* font = FontOf(slot);
    if (slot <= 1 && font) {
        m_lines.resize(kMaxLines);
        m_wrap = WrapText(m_text.c_str(), DsFontMetrics(*font), rect.x1 - rect.x0, m_lines.data(), kMaxLines);
        m_lines.resize(m_wrap.lines);
    }
    // The markers run through the whole text, so each line knows the colour it starts in.
    m_openMarker.reserve(m_lines.size());
    char open = 0;
    for (const LineRecord& line : m_lines) {
        m_openMarker.push_back(open);
        TextStream stream(line.start, line.codePoints);
        for (uint32_t c = stream.Next(); c != 0; c = stream.Next())
            if (c == '#' || c == '%') open = ToggleMarker(open, char(c));
    }
    const int32_t pitch = LinePitch();
    m_linesPerPage = pitch > 0 ? (rect.y1 - rect.y0) / pitch : 0;
    m_visibleLines = std::clamp<int32_t>(m_linesPerPage, 0, int32_t(m_lines.size()));
    if (slot <= 1 && font)
        Layout(0);
    else
        RemoveLabels();
}

void TextBox::ShowLines(int32_t first, int32_t count) {
    // The inner limit gives -1 for an empty text, so the lower bound has to be applied last.
    first = std::max(std::min(first, int32_t(m_lines.size()) - 1), 0);
    m_visibleLines = std::clamp<int32_t>(count, 0, int32_t(m_lines.size()));
    if (fontSlot <= 1) Layout(uint32_t(first));
}

uint32_t TextBox::PageLineCount() const {
    // Keeps the unsigned subtraction below from wrapping round.
    if (m_firstLine >= m_lines.size()) return 0;
    const int64_t count =
        std::min<int64_t>({m_visibleLines, m_linesPerPage, int64_t(m_lines.size() - m_firstLine)});
    return uint32_t(std::max<int64_t>(count, 0));
}

// Makes the page starting at the given line current and reuses the labels it has, adding or
// dropping only the difference.
void TextBox::Layout(uint32_t first) {
    m_firstLine = first;
    const int32_t pitch = LinePitch();
    // Also guards the division below.
    if (pitch <= 0) {
        qzPrintf("TextBox::Layout : line pitch %d lays out nothing\n", pitch);
        m_linesPerPage = 0;
        m_visibleGlyphs = 0;
        RemoveLabels();
        return;
    }
    m_linesPerPage = (rect.y1 - rect.y0) / pitch;
    const uint32_t lines = PageLineCount();
    uint64_t glyphs = 0;
    for (uint32_t k = 0; k < lines; ++k) glyphs += m_lines[first + k].codePoints;
    m_visibleGlyphs = uint32_t(std::min<uint64_t>(glyphs, UINT32_MAX));

    // Labels only for the page's lines, in the manager they joined (the current one when there are none).
    if (m_labelIds.empty()) m_gui = GuiManager::Current();
    if (!m_gui) return;
    while (m_labelIds.size() > lines) {
        m_gui->RemoveOverlay(m_labelIds.back());
        FreeLabelId(m_labelIds.back());
        m_labelIds.pop_back();
    }
    while (m_labelIds.size() < lines) {
        const uint32_t id = AllocateLabelId();
        if (id == 0) {
            qzPrintf("TextBox::Layout : no label id left for line %u\n", first + uint32_t(m_labelIds.size()));
            // Lines without an id go unlabelled, though their code points still count towards the
            // page.
            break;
        }
        m_labelIds.push_back(id);
    }
    for (uint32_t k = 0; k < m_labelIds.size(); ++k) {
        const uint32_t line = first + k;
        const std::string label = ConvertLine(m_lines[line], m_openMarker[line]);
        const float x = float(labelX - 24);
        // With labelY 100 and lineSpacing 16, the third line lands at 100 - 22 + 32 = 110.
        const float y = float(labelY - 22 + int64_t(k) * lineSpacing);
        GuiOverlay* element = m_gui->Find(m_labelIds[k]);
        if (!element) {
            element = m_gui->AddText(m_labelIds[k], label, x, y, 320.0f, 64.0f, GuiManager::kGlyphFont36,
                                     kLabelColour);
            element->scaleX = element->scaleY = kLabelScale;
            // Stays hidden until Draw has given it a glyph limit.
            element->visible = false;
        }
        element->content = label;
        element->x = x;
        element->y = y;
        element->colour = kLabelColour; // alpha 1
        // A reused label must not keep the limit of its former line; Draw sets the new one.
        element->glyphLimit = 0;
    }
}

int TextBox::Update() {
    const int64_t full = int64_t(m_visibleGlyphs) * kOne;
    if (revealed <= full) {
        g_tickTimer -= qzEngineServices::FrameStep();
        if (g_tickTimer <= 0.0f) {
            PlaySoundEffect(kTickSound);
            g_tickTimer = kTickInterval;
        }
    }
    ++framesInState;
    previousTimeInState = timeInState;
    timeInState += kFrameTime;

    previousRevealed = revealed;
    // The count runs one step past either end and rests there, until the speed is reversed. With
    // ten code points and a speed of half a kOne, it goes from 10 to 10.5 and stops, and being
    // above 10 is what marks the page as complete.
    if ((revealed > 0 && revealed <= full) || (revealed > full && revealSpeed < 0) ||
        (revealed <= 0 && revealSpeed > 0))
        revealed = int32_t(std::clamp<int64_t>(int64_t(revealed) + revealSpeed, INT32_MIN, INT32_MAX));
    finished = IsLastPage() && revealed > int64_t(m_visibleGlyphs) * kOne;

    if (WantsNextPage()) NextPage();
    if (WantsPreviousPage()) PreviousPage();
    // The previous time is 0 on the first update of a state, so this runs once in state 1 and
    // again after SettleState has restarted the clock for state 0.
    if (previousTimeInState <= 0) FirstFrame();
    SettleState();
    return 1;
}

int TextBox::SettleState() {
    if (state == 1) {
        previousState = 1;
        state = 0;
        framesInState = 0;
        timeInState = 0;
        previousTimeInState = -1;
    }
    return 1;
}

void TextBox::Draw() {
    if (!m_gui) return;
    // Each line types once the page's earlier lines are complete.
    int64_t left = revealed / kOne;
    // With lines of 5 and 7 code points and 8 revealed, the first gets 5 and the second 3. A third
    // line would see -4, which is clamped to 0.
    for (uint32_t k = 0; k < m_labelIds.size(); ++k) {
        const uint32_t line = m_firstLine + k;
        const uint32_t count = uint32_t(std::clamp<int64_t>(left, 0, UINT32_MAX));
        // Subtracted before the label is looked up, so a missing label does not shift the typing
        // of later lines.
        left -= m_lines[line].codePoints;
        GuiOverlay* element = m_gui->Find(m_labelIds[k]);
        if (!element) continue;
        element->glyphLimit = LabelGlyphs(m_lines[line], count, m_openMarker[line]);
        element->visible = true;
    }
}

// The buffer must have room for kRecordSize bytes; null is skipped.
void TextBox::FillRecord(uint8_t* record) const {
    if (record) memset(record, 0, kRecordSize);
}

bool TextBox::IsLastPage() const {
    return int64_t(m_firstLine) + m_visibleLines >= int64_t(m_lines.size());
}

// Without an owner the flag is still set, but there is no list to move the box to, hence false.
bool TextBox::Show() {
    shown = true;
    if (!owner) return false;
    owner->Unlink(this, kList_Idle);
    owner->AddToList(this, kList_Active);
    return true;
}

// The labels belong to the GUI manager, so they have to be hidden there too. A later Draw makes
// them visible again.
bool TextBox::Hide() {
    shown = false;
    if (m_gui)
        for (uint32_t id : m_labelIds)
            if (GuiOverlay* element = m_gui->Find(id)) element->visible = false;
    if (!owner) return false;
    owner->Unlink(this, kList_Active);
    owner->AddToList(this, kList_Idle);
    return true;
}

// A press while the page is still typing does not turn it.
bool TextBox::WantsNextPage() const {
    return (GameTick::Get().newlyPressed & kButton_Interact) && revealed > int64_t(m_visibleGlyphs) * kOne &&
           !IsLastPage();
}

void TextBox::NextPage() {
    ShowLines(int32_t(m_firstLine) + m_linesPerPage, m_linesPerPage);
    // A new page types from its start.
    if (revealSpeed > 0) revealed = 0;
}

// Unlike the next page, this waits for neither the typing nor an earlier page: on the first page
// ShowLines clamps the negative start to 0.
bool TextBox::WantsPreviousPage() const {
    return (GameTick::Get().newlyPressed & kButton_Jump) != 0;
}

// The reveal count is kept, so the earlier page shows as much as that count covers instead of
// typing afresh.
void TextBox::PreviousPage() {
    ShowLines(int32_t(m_firstLine) - m_linesPerPage, m_linesPerPage);
}

// Counts the ids held by all boxes together.
uint32_t TextBox::LiveLabelCount() {
    return uint32_t(g_liveLabels.count());
}

// Affects every box, as the timer is shared; the next tick is a full interval away.
void TextBox::ResetTickTimer() {
    g_tickTimer = kTickInterval;
}
