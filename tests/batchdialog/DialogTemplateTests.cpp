// Dialog template 1000 as the module carries it: the resource compiler's DIALOGEX, read back from the
// program's resources with FindResource and LoadResource, field by field against dialog1000.inc, the
// one source of the layout.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchdialog/ModalDialog.h"
#include "resources/resource.h"

namespace {

struct Layout {
    WORD id;
    const char* windowClass; // controls only
    const char* text;        // the caption, for the dialog
    short x, y, width, height;
    DWORD style;
    DWORD exStyle;
    WORD pointSize; // the dialog only
    const char* typeface;
};

#define DORVNET_DIALOG(id, x, y, width, height, style, exStyle, caption, pointSize, typeface)                \
    const Layout kDialog = {id, "", caption, x, y, width, height, style, exStyle, pointSize, typeface};
#define DORVNET_CONTROL(id, windowClass, text, x, y, width, height, style, exStyle)
#include "resources/dialog1000.inc"
#undef DORVNET_DIALOG
#undef DORVNET_CONTROL

#define DORVNET_DIALOG(id, x, y, width, height, style, exStyle, caption, pointSize, typeface)
#define DORVNET_CONTROL(id, windowClass, text, x, y, width, height, style, exStyle)                          \
    {id, windowClass, text, x, y, width, height, style, exStyle, 0, ""},
const Layout kControls[] = {
#include "resources/dialog1000.inc"
};
#undef DORVNET_DIALOG
#undef DORVNET_CONTROL

// The predefined window classes a template may name by ordinal instead of by name.
const char* ClassOfOrdinal(WORD ordinal) {
    switch (ordinal) {
    case 0x0080:
        return "Button";
    case 0x0081:
        return "Edit";
    case 0x0082:
        return "Static";
    case 0x0083:
        return "ListBox";
    case 0x0084:
        return "ScrollBar";
    case 0x0085:
        return "ComboBox";
    default:
        return "";
    }
}

// A reader over the template's bytes that refuses to go past its end.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, DWORD size) : m_data(data), m_size(size) {}

    bool Failed() const { return m_failed; }

    WORD Word() {
        WORD value = 0;
        Copy(&value, sizeof(value));
        return value;
    }
    DWORD Dword() {
        DWORD value = 0;
        Copy(&value, sizeof(value));
        return value;
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() {
        BYTE value = 0;
        Copy(&value, sizeof(value));
        return value;
    }
    // A zero-terminated UTF-16 text, as 8-bit text (the template's texts are all ASCII).
    std::string Text() {
        std::string text;
        for (WORD unit = Word(); unit != 0 && !m_failed; unit = Word()) {
            if (unit > 0x7F) {
                m_failed = true;
                break;
            }
            text += static_cast<char>(unit);
        }
        return text;
    }
    // A name or an ordinal: 0xFFFF and a number, or a text (empty for none).
    std::string NameOrOrdinal(WORD& ordinal) {
        ordinal = 0;
        const size_t start = m_offset;
        if (Word() == 0xFFFF) {
            ordinal = Word();
            return "";
        }
        m_offset = start;
        return Text();
    }
    void AlignToDword() { m_offset = (m_offset + 3) & ~size_t{3}; }
    size_t Offset() const { return m_offset; }

private:
    void Copy(void* to, size_t count) {
        if (m_failed || m_offset + count > m_size) {
            m_failed = true;
            return;
        }
        memcpy(to, m_data + m_offset, count);
        m_offset += count;
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_failed = false;
};

struct ControlItem {
    DWORD helpId, exStyle, style;
    short x, y, width, height;
    DWORD id;
    WORD classOrdinal;
    std::string windowClass;
    WORD textOrdinal;
    std::string text;
    WORD extraBytes;
};

TEST(DialogTemplate, Resource1000IsTheLayoutOfDialog1000Inc) {
    const HMODULE module = GetResourceModule();
    ASSERT_NE(nullptr, module);
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDD_PAYINFO), MAKEINTRESOURCEA(5));
    ASSERT_NE(nullptr, found) << "error " << GetLastError();
    const HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(nullptr, loaded) << "error " << GetLastError();
    const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
    ASSERT_NE(nullptr, data);
    TemplateReader reader(data, SizeofResource(module, found));

    // The extended template's header.
    EXPECT_EQ(1, reader.Word()) << "version";
    EXPECT_EQ(0xFFFF, reader.Word()) << "signature of an extended template";
    EXPECT_EQ(0u, reader.Dword()) << "help id";
    EXPECT_EQ(kDialog.exStyle, reader.Dword());
    // The FONT statement makes the dialog manager read the font that follows the caption.
    EXPECT_EQ(kDialog.style | DS_SETFONT, reader.Dword());
    const WORD count = reader.Word();
    EXPECT_EQ(std::size(kControls), count);
    EXPECT_EQ(kDialog.x, reader.Short());
    EXPECT_EQ(kDialog.y, reader.Short());
    EXPECT_EQ(kDialog.width, reader.Short());
    EXPECT_EQ(kDialog.height, reader.Short());
    WORD ordinal = 0;
    EXPECT_EQ("", reader.NameOrOrdinal(ordinal)) << "no menu";
    EXPECT_EQ(0, ordinal) << "no menu";
    EXPECT_EQ("", reader.NameOrOrdinal(ordinal)) << "the dialog manager's own class";
    EXPECT_EQ(0, ordinal) << "the dialog manager's own class";
    EXPECT_EQ(kDialog.text, reader.Text());
    EXPECT_EQ(kDialog.pointSize, reader.Word());
    EXPECT_EQ(FW_DONTCARE, reader.Word()) << "weight";
    EXPECT_EQ(FALSE, reader.Byte()) << "italic";
    EXPECT_EQ(DEFAULT_CHARSET, reader.Byte()) << "character set";
    EXPECT_EQ(kDialog.typeface, reader.Text());
    ASSERT_FALSE(reader.Failed()) << "the header runs past the resource's end";

    std::vector<ControlItem> items;
    for (WORD i = 0; i < count && !reader.Failed(); ++i) {
        reader.AlignToDword();
        ControlItem item = {};
        item.helpId = reader.Dword();
        item.exStyle = reader.Dword();
        item.style = reader.Dword();
        item.x = reader.Short();
        item.y = reader.Short();
        item.width = reader.Short();
        item.height = reader.Short();
        item.id = reader.Dword();
        item.windowClass = reader.NameOrOrdinal(item.classOrdinal);
        item.text = reader.NameOrOrdinal(item.textOrdinal);
        item.extraBytes = reader.Word();
        items.push_back(item);
    }
    ASSERT_FALSE(reader.Failed()) << "the controls run past the resource's end";

    // In template order, which is the tab order.
    ASSERT_EQ(std::size(kControls), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Layout& expected = kControls[i];
        const ControlItem& item = items[i];
        SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(expected.id));
        EXPECT_EQ(expected.id, item.id);
        // A class by ordinal or by name; window class names are compared without regard to case.
        const std::string windowClass =
            item.classOrdinal != 0 ? ClassOfOrdinal(item.classOrdinal) : item.windowClass;
        EXPECT_EQ(0, lstrcmpiA(expected.windowClass, windowClass.c_str()))
            << expected.windowClass << " against " << windowClass;
        EXPECT_EQ(0, item.textOrdinal);
        EXPECT_EQ(expected.text, item.text);
        EXPECT_EQ(expected.x, item.x);
        EXPECT_EQ(expected.y, item.y);
        EXPECT_EQ(expected.width, item.width);
        EXPECT_EQ(expected.height, item.height);
        EXPECT_EQ(expected.style, item.style) << std::hex << expected.style << " against " << item.style;
        EXPECT_EQ(expected.exStyle, item.exStyle)
            << std::hex << expected.exStyle << " against " << item.exStyle;
        EXPECT_EQ(0u, item.helpId);
        EXPECT_EQ(0, item.extraBytes) << "no creation data";
    }
}

} // namespace
