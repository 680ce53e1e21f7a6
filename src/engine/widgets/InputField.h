// Text inputs: a one-line (or multi-line) field the user types into. A click focuses it; while
// focused it reads the typed text (any UTF-8) and the editing keys from the Input the widget
// system hands it: editing keys move the caret, select and delete; Return (one-line fields) or a
// click elsewhere ends editing and raises onEndEdit. characterLimit counts code points and is never
// exceeded: pasted or typed text is cut at a code point boundary.
#pragma once

#include <string>
#include <string_view>

#include "engine/widgets/Controls.h"

namespace engine {

class Input;
class Text;

enum class EditKey : std::uint8_t {
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    SelectAll,
    Submit,  // Return
    Cancel,  // Escape: ends editing, keeping the text
};

class InputField : public Selectable, public PointerClickHandler, public DragHandler {
public:
    std::string text;
    int characterLimit = 0;  // code points; 0: no limit
    bool multiLine = false;
    bool readOnly = false;
    Ref<Text> textComponent;   // shows the text
    Ref<Graphic> placeholder;  // shown while the text is empty
    Color caretColor{0.95f, 0.95f, 0.95f, 1.0f};
    Color selectionColor{0.4f, 0.6f, 1.0f, 0.45f};
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    static void DescribeFields(FieldTable& t);

    bool isFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();
    // Replaces the text (cut to the limit), caret at the end; no onValueChanged.
    void SetTextWithoutNotify(const std::string& value);
    void SetText(const std::string& value);

    // One frame of editing while focused: the text typed this frame, then the editing keys
    // pressed this frame (the widget system calls it).
    void ProcessInput(const Input& input);
    // Editing steps (ProcessInput's parts; tests call them directly).
    void InsertText(std::string_view utf8);
    void ProcessKey(EditKey key, bool shift = false);

    // Code point indices.
    std::size_t caretPosition() const { return _caret; }
    std::size_t selectionStart() const { return std::min(_caret, _anchor); }
    std::size_t selectionEnd() const { return std::max(_caret, _anchor); }
    void SetCaret(std::size_t index, bool extendSelection = false);

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnUiLayout() override;
    void OnDisable() override;

    // The caret and selection quads, drawn over the text (the widget system calls it).
    void PopulateOverlay(struct UiBuildContext& ctx);

private:
    void Changed();
    void DeleteSelection();
    std::size_t IndexAt(Vector2 screen) const;
    std::size_t length() const;

    bool _focused = false;
    std::size_t _caret = 0;
    std::size_t _anchor = 0;
    float _focusTime = 0.0f;
};

}  // namespace engine
