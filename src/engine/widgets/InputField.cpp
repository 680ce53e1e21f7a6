/*
 * Edits a UTF-8 string through a caret and an anchor, both code point indices; the selection is
 * the span between them. Focus is the gate: ProcessInput, InsertText and ProcessKey do nothing
 * without it. Typed or deleted text ends in Changed, which restarts the caret blink and raises
 * onValueChanged. OnUiLayout copies the string into the text component, whose layout IndexAt uses
 * to turn a screen point into an index and PopulateOverlay uses to place the caret and selection.
 */
#include "engine/widgets/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/UiBatch.h"
#include "engine/time/Time.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/UiGraphics.h"
#include "engine/widgets/Utf8.h"
#include "engine/widgets/WidgetSystem.h"

namespace engine {

void InputField::DescribeFields(FieldTable& t) {
    Selectable::DescribeFields(t);
    t.Add("text", &InputField::text);
    t.Add("characterLimit", &InputField::characterLimit, FieldRange::NotNegative());
    t.Add("multiLine", &InputField::multiLine);
    t.Add("readOnly", &InputField::readOnly);
    t.Add("textComponent", &InputField::textComponent);
    t.Add("placeholder", &InputField::placeholder);
    t.Add("caretColor", &InputField::caretColor);
    t.Add("selectionColor", &InputField::selectionColor);
}

// Caret, anchor and characterLimit count code points, so they must be compared with this and not
// with text.size(): "é" is one here but two bytes there.
std::size_t InputField::length() const {
    return utf8::Length(text);
}

void InputField::ActivateInputField() {
    if (_focused || !IsInteractable()) {
        return;
    }
    // Set before SetFocus, so a nested call to this method returns at the top.
    _focused = true;
    _focusTime = Clock::realtime();
    // Focusing selects the whole text, so the next typed character replaces it unless the caret is
    // moved first.
    _anchor = 0;
    _caret = length();
    if (WidgetSystem* s = world() != nullptr ? world()->Get<WidgetSystem>() : nullptr) {
        s->SetFocus(this);
    }
}

void InputField::DeactivateInputField() {
    if (!_focused) {
        return;
    }
    // Cleared before SetFocus and the listeners run: a nested call returns at the top, and
    // onEndEdit is raised once per edit.
    _focused = false;
    _anchor = _caret;
    // Focus is given up only if this field still holds it; another widget that has taken it
    // meanwhile keeps it.
    if (WidgetSystem* s = world() != nullptr ? world()->Get<WidgetSystem>() : nullptr;
        s != nullptr && s->focused() == this) {
        s->SetFocus(nullptr);
    }
    onEndEdit.Invoke(text);
}

void InputField::ProcessInput(const Input& in) {
    if (!_focused) {
        return;
    }
    // Typed text goes in before the keys are handled, so a Return in the same frame ends the edit
    // with that text included.
    if (!in.inputString().empty()) {
        InsertText(in.inputString());
    }
    const bool shift = in.GetKey(KeyCode::LeftShift) || in.GetKey(KeyCode::RightShift);
    const bool ctrl = in.GetKey(KeyCode::LeftControl) || in.GetKey(KeyCode::RightControl);
    const struct {
        KeyCode key;
        EditKey edit;
    } keys[] = {
        {KeyCode::Backspace, EditKey::Backspace}, {KeyCode::Delete, EditKey::Delete},
        {KeyCode::Left, EditKey::Left},           {KeyCode::Right, EditKey::Right},
        {KeyCode::Home, EditKey::Home},           {KeyCode::End, EditKey::End},
        {KeyCode::Return, EditKey::Submit},       {KeyCode::KpEnter, EditKey::Submit},
        {KeyCode::Escape, EditKey::Cancel},
    };
    // Keys pressed in the same frame run in table order, not in the order they were pressed.
    for (const auto& k : keys) {
        if (in.GetKeyDown(k.key)) {
            ProcessKey(k.edit, shift);
            // Submit, Cancel or a listener may have ended the edit; the remaining keys must not
            // act on it.
            if (!_focused) {
                return;
            }
        }
    }
    if (ctrl && in.GetKeyDown(KeyCode::A)) {
        ProcessKey(EditKey::SelectAll);
    }
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    // Sanitized before cutting, so that the limit counts the code points that are actually stored.
    text = utf8::Sanitize(value);
    if (characterLimit > 0) {
        text = std::string(utf8::Prefix(text, static_cast<std::size_t>(characterLimit)));
    }
    _caret = _anchor = length();
}

void InputField::SetText(const std::string& value) {
    const std::string old = text;
    SetTextWithoutNotify(value);
    // Compares the stored text, not the argument: with a limit of 3, setting "abcdef" over "abc"
    // raises nothing, though the caret still moves to the end.
    if (text != old) {
        onValueChanged.Invoke(text);
    }
}

void InputField::SetCaret(std::size_t index, bool extendSelection) {
    // Clamped here, so callers may pass an index past the end, as the Right key does with _caret +
    // 1.
    _caret = std::min(index, length());
    if (!extendSelection) {
        _anchor = _caret;
    }
    _focusTime = Clock::realtime();
}

void InputField::Changed() {
    _focusTime = Clock::realtime();
    onValueChanged.Invoke(text);
}

void InputField::DeleteSelection() {
    // Indices become byte offsets before erasing: in "aéb" the selection 1 to 2 covers bytes 1 to
    // 3.
    const std::size_t a = utf8::OffsetOf(text, selectionStart());
    const std::size_t b = utf8::OffsetOf(text, selectionEnd());
    text.erase(a, b - a);
    // The right side is evaluated before either member changes, so both land on the old selection
    // start.
    _caret = _anchor = selectionStart();
}

void InputField::InsertText(std::string_view utf8In) {
    if (readOnly || !_focused) {
        return;
    }
    // Only printable text: control characters (and line breaks in one-line fields) go.
    std::string clean;
    const std::string valid = utf8::Sanitize(utf8In);
    for (std::size_t i = 0; i < valid.size();) {
        const std::size_t start = i;
        const char32_t cp = utf8::Next(valid, i);
        if ((cp < 0x20 && !(cp == '\n' && multiLine)) || cp == 0x7F) {
            continue;
        }
        // Next has moved i past the code point, so start to i spans all its bytes and a multi-byte
        // character is copied whole.
        clean.append(valid, start, i - start);
    }
    if (clean.empty()) {
        return;
    }
    // The selection goes first, so the room it frees counts towards the limit and _caret is the
    // insertion point.
    const bool hadSelection = selectionStart() != selectionEnd();
    if (hadSelection) {
        DeleteSelection();
    }
    std::size_t room = clean.size();  // in code points below; bytes bound it from above
    if (characterLimit > 0) {
        const std::size_t used = length();
        const auto limit = static_cast<std::size_t>(characterLimit);
        // With a limit of 10 and 8 code points used, room is 2 and "abcd" is cut to "ab". The
        // comparison keeps the unsigned subtraction from wrapping when the text is already over
        // the limit.
        room = used >= limit ? 0 : limit - used;
    }
    const std::string_view piece = utf8::Prefix(clean, room);
    if (piece.empty()) {
        // Nothing fits, but a removed selection is still a change that listeners must hear about.
        if (hadSelection) {
            Changed();
        }
        return;
    }
    text.insert(utf8::OffsetOf(text, _caret), piece);
    _caret += utf8::Length(piece);
    _anchor = _caret;
    Changed();
}

void InputField::ProcessKey(EditKey key, bool shift) {
    if (!_focused) {
        return;
    }
    const bool selection = selectionStart() != selectionEnd();
    switch (key) {
        case EditKey::Backspace:
        case EditKey::Delete:
            if (readOnly) {
                return;
            }
            if (!selection) {
                if (key == EditKey::Backspace && _caret == 0) {
                    return;
                }
                if (key == EditKey::Delete && _caret >= length()) {
                    return;
                }
                // Without a selection, a one-character selection is made and deleted the same way.
                // With the caret at 3, Backspace sets the anchor to 2 and removes character 2;
                // Delete sets it to 4 and removes character 3.
                _anchor = key == EditKey::Backspace ? _caret - 1 : _caret + 1;
            }
            DeleteSelection();
            Changed();
            return;
        case EditKey::Left:
            // An unshifted arrow collapses the selection to its edge instead of stepping: with 2
            // to 5 selected, Left goes to 2 and Right to 5.
            if (selection && !shift) {
                SetCaret(selectionStart());
            } else {
                SetCaret(_caret > 0 ? _caret - 1 : 0, shift);
            }
            return;
        case EditKey::Right:
            if (selection && !shift) {
                SetCaret(selectionEnd());
            } else {
                SetCaret(_caret + 1, shift);
            }
            return;
        case EditKey::Home:
            SetCaret(0, shift);
            return;
        case EditKey::End:
            SetCaret(length(), shift);
            return;
        case EditKey::SelectAll:
            _anchor = 0;
            _caret = length();
            return;
        case EditKey::Submit:
            if (multiLine) {
                // The line break takes the normal insertion path, so readOnly and characterLimit
                // apply to it too.
                InsertText("\n");
            } else {
                DeactivateInputField();
            }
            return;
        case EditKey::Cancel:
            DeactivateInputField();
            return;
    }
}

std::size_t InputField::IndexAt(Vector2 screen) const {
    Text* t = textComponent.get();
    if (t == nullptr) {
        return length();
    }
    RectTransform* rt = t->rectTransform();
    if (rt == nullptr) {
        return length();
    }
    const Rect r = rt->rect();
    const Vector2 l = rt->ScreenToLocal(screen);
    // The local point is measured from the pivot, the layout from the rectangle's bottom-left
    // corner. For a width of 200 and a centred pivot r.x is -100, so a local x of -80 becomes 20.
    return t->layout().CharIndexAt({l.x - r.x, l.y - r.y});
}

void InputField::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) {
        return;
    }
    const bool wasFocused = _focused;
    ActivateInputField();
    // A first press on a field without a text component keeps the select-all made by activation,
    // as there is no layout to find an index in.
    if (wasFocused || textComponent.get() != nullptr) {
        SetCaret(IndexAt(e.position));
    }
}

// The interface requires a body; focus and caret were already dealt with on the press.
void InputField::OnPointerClick(const PointerEventData& e) {
    (void)e;
}

void InputField::OnDrag(const PointerEventData& e) {
    if (_focused) {
        // The anchor stays where the press put it, so the selection grows from there to the
        // pointer.
        SetCaret(IndexAt(e.position), true);
    }
}

void InputField::OnUiLayout() {
    Selectable::OnUiLayout();
    if (Text* t = textComponent.get()) {
        t->text = text;
    }
    if (Graphic* p = placeholder.get()) {
        // The placeholder also hides on focus, even while the text is still empty.
        p->SetEnabled(text.empty() && !_focused);
    }
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // Disabling a focused field counts as ending the edit, so onEndEdit is raised.
    DeactivateInputField();
}

void InputField::PopulateOverlay(UiBuildContext& ctx) {
    Text* t = textComponent.get();
    if (!_focused || t == nullptr || t->rectTransform() == nullptr) {
        return;
    }
    const TextLayout& l = t->layout();
    const Rect r = t->rectTransform()->rect();
    const Matrix4x4& m = t->transform().localToWorldMatrix();
    // Turns a rectangle in the text's local space into a screen quad by transforming each corner,
    // so rotation and scale carry over.
    auto quad = [&](Rect local, const Color& c) {
        const Vector3 p[4] = {m.MultiplyPoint3x4({local.xMin(), local.yMin(), 0}),
                              m.MultiplyPoint3x4({local.xMin(), local.yMax(), 0}),
                              m.MultiplyPoint3x4({local.xMax(), local.yMax(), 0}),
                              m.MultiplyPoint3x4({local.xMax(), local.yMin(), 0})};
        const Vector2 q[4] = {
            {p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
        ctx.list->AddQuad(nullptr, q, Rect(0, 0, 1, 1), Color(c.r, c.g, c.b, c.a * ctx.alpha));
    };
    auto lineOf = [&](int line) -> const TextLine& {
        return l.lines[static_cast<std::size_t>(std::clamp(line, 0, l.lineCount() - 1))];
    };
    if (selectionStart() != selectionEnd()) {
        // Bounded by the layout's characters as well, since it may hold fewer than the selection
        // spans. Characters with no advance still get a strip 2 units wide.
        for (std::size_t i = selectionStart(); i < selectionEnd() && i < l.chars.size(); ++i) {
            const TextChar& c = l.chars[i];
            const TextLine& ln = lineOf(c.line);
            quad(Rect(r.x + c.x, r.y + ln.bottom, std::max(c.advance, 2.0f), ln.top - ln.bottom),
                 selectionColor);
        }
    }
    // The caret blinks twice a second, solid right after each edit or move.
    const float since = Clock::realtime() - _focusTime;
    // The caret shows in the first half of each second: 2.3 s after the last move gives 0.3 and it
    // is drawn, 2.7 s gives 0.7 and it is not.
    if (std::fmod(since, 1.0f) < 0.5f) {
        int line = 0;
        const float x = l.CaretX(_caret, &line);
        const TextLine& ln = lineOf(line);
        // Aims at 2 screen pixels whatever the canvas scale, but at least 1 unit: scale 0.5 gives
        // 4 units, scale 4 gives 1.
        const float w = std::max(1.0f, 2.0f / std::max(ctx.canvasScale, 0.01f));
        quad(Rect(r.x + x, r.y + ln.bottom + 2, w, ln.top - ln.bottom - 4), caretColor);
    }
}

}  // namespace engine
