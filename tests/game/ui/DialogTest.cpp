/*
 * Drives the dialog box, the busy indicator, the match loading picture, messages and pick-up
 * notices against a test scene. The dialog and loading screens are called through static functions
 * that act on the component created in the scene, so that component must exist first. Dialog
 * answers arrive by a scripted mouse click or a direct call and come back as a button number
 * through the callback. The fading and popping parts are checked by running counted frames, 60 to
 * the second, and reading scale, colour and position at chosen moments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiHarness.h"
#include "game/data/TextData.h"
#include "game/ui/DialogBox.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIMessage.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector2;
using testing::Deref;
using testing::kDt;
using testing::Must;
using testing::UiHarness;

// A mouse press and release at one screen point, through the widget system.
void Click(UiHarness& h, Vector2 at) {
    // Press and release fall on successive frames so that the button sees a full click, and the
    // two frames run below use up both events. The mouse is moved first so that the press lands on
    // the point.
    const std::int64_t f = h.nextFrame();
    h.device.MoveMouse(f, at);
    h.device.PressMouseButton(f, engine::MouseButton::Left);
    h.device.ReleaseMouseButton(f + 1, engine::MouseButton::Left);
    h.Frames(2);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* d = h.Ui("Dialog", nullptr, {420, 220});
        d->AddComponent<engine::Canvas>();
        d->AddComponent<engine::Image>();
        h.Ui("text", d, {400, 100}, {0, 40})->AddComponent<engine::Text>();
        // Both buttons start at the same place, {0, -60}. Show has to spread or centre them along
        // x, and their y is expected to stay at -60.
        for (const char* name : {"btn1", "btn2"}) {
            SceneObject* b = h.Labelled(name, d, {120, 40}, {0, -60});
            b->AddComponent<engine::Button>();
        }
        dialog = d->AddComponent<DialogBox>();
    }
    // Must find hidden buttons as well, since tests use it to check that a button is inactive.
    SceneObject& Button(const char* name) { return Deref(dialog->transform().Find(name)).object(); }
    engine::RectTransform& RectOf(const char* name) {
        return Deref(Button(name).GetComponent<engine::RectTransform>());
    }
    std::string LabelOf(const char* name) {
        return Deref(Button(name).GetComponentInChildren<engine::Text>(true)).text;
    }
    UiHarness h;
    DialogBox* dialog = nullptr;
    std::vector<int> pressed;
};

TEST_F(DialogTest, StartsHidden) {
    EXPECT_EQ(DialogBox::active(), dialog);
    EXPECT_FALSE(DialogBox::isShowing());
}

// A click goes through the whole path: the widget under the mouse, the dialog hiding itself, then
// the callback with the button's number.
TEST_F(DialogTest, OkShowsOneCentredButtonThatHidesAndCallsBackWithOne) {
    DialogBox::Show("Saved", DialogButton::Ok, [this](int b) { pressed.push_back(b); });
    EXPECT_TRUE(DialogBox::isShowing());
    EXPECT_EQ(Must(dialog->text).text, "Saved");
    EXPECT_TRUE(Button("btn1").activeSelf());
    EXPECT_FALSE(Button("btn2").activeSelf());
    EXPECT_EQ(LabelOf("btn1"), "Ok");
    EXPECT_EQ(RectOf("btn1").anchoredPosition, Vector2(0, -60));
    // The dialog is scaled while it pops up, so the click waits half a second until its buttons
    // are at their final size.
    h.Frames(30);  // the pop-up settles at full size
    EXPECT_FLOAT_EQ(dialog->transform().localScale().x, 1.0f);
    Click(h, h.CenterOf(&Button("btn1")));
    EXPECT_FALSE(DialogBox::isShowing());
    EXPECT_EQ(pressed, std::vector<int>{1});
}

TEST_F(DialogTest, OnlyASecondLabelCentresTheSecondButton) {
    // An empty label hides its button. The one left over is centred, but it still reports its own
    // number, 2, not its position among the visible ones.
    DialogBox::Show("Leave?", "", "Leave", [this](int b) { pressed.push_back(b); });
    EXPECT_FALSE(Button("btn1").activeSelf());
    EXPECT_TRUE(Button("btn2").activeSelf());
    EXPECT_EQ(RectOf("btn2").anchoredPosition.x, 0.0f);
    h.Frames(30);
    Click(h, h.CenterOf(&Button("btn2")));
    EXPECT_EQ(pressed, std::vector<int>{2});
}

TEST_F(DialogTest, TwoButtonsSitEitherSideOfTheCentre) {
    DialogBox::Show("Quit?", DialogButton::YesNo);
    // The buttons are 120 wide, so centres at -70 and 70 leave a gap of 20 between them.
    EXPECT_EQ(RectOf("btn1").anchoredPosition, Vector2(-70, -60));
    EXPECT_EQ(RectOf("btn2").anchoredPosition, Vector2(70, -60));
    EXPECT_EQ(LabelOf("btn1"), "Yes");
    EXPECT_EQ(LabelOf("btn2"), "No");
    // The pop: first past full size, then back to it.
    float peak = 0.0f;
    // The largest scale of 40 frames is kept, because the overshoot to 1.2 is over by the time the
    // loop ends.
    for (int i = 0; i < 40; ++i) {
        h.Frame();
        peak = std::max(peak, dialog->transform().localScale().x);
    }
    EXPECT_FLOAT_EQ(peak, 1.2f);
    EXPECT_FLOAT_EQ(dialog->transform().localScale().x, 1.0f);
}

TEST_F(DialogTest, ButtonSetsLabelTheirButtons) {
    struct Case {
        DialogButton buttons;
        const char* first;   // "" hidden
        const char* second;  // "" hidden
    };
    // A lone refusal, Cancel or No, sits on the second button and a lone consent on the first, so
    // a callback number keeps the same sense whether one or two buttons are shown.
    const Case cases[] = {
        {DialogButton::Cancel, "", "Cancel"},
        {DialogButton::No, "", "No"},
        {DialogButton::OkCancel, "Ok", "Cancel"},
        {DialogButton::YesNo, "Yes", "No"},
        {DialogButton::ApplyCancel, "Apply", "Cancel"},
        {DialogButton::Yes, "Yes", ""},
        {DialogButton::Ok, "Ok", ""},
        {DialogButton::Apply, "Apply", ""},
        {DialogButton::Continue, "Continue", ""},
    };
    // One dialog serves all cases without being closed in between, so each Show must also bring
    // back a button that the case before had hidden.
    for (const Case& c : cases) {
        DialogBox::Show("?", c.buttons);
        const int v = static_cast<int>(c.buttons);
        EXPECT_EQ(Button("btn1").activeSelf(), *c.first != '\0') << v;
        EXPECT_EQ(Button("btn2").activeSelf(), *c.second != '\0') << v;
        if (*c.first != '\0') {
            EXPECT_EQ(LabelOf("btn1"), c.first) << v;
        }
        if (*c.second != '\0') {
            EXPECT_EQ(LabelOf("btn2"), c.second) << v;
        }
    }
}

TEST_F(DialogTest, CloseHidesWithoutCallingBack) {
    DialogBox::Show("Wait", DialogButton::OkCancel, [this](int b) { pressed.push_back(b); });
    DialogBox::Close();
    // A few frames are run so that a callback put off to a later frame would be caught too.
    h.Frames(5);
    EXPECT_FALSE(DialogBox::isShowing());
    EXPECT_TRUE(pressed.empty());
}

TEST(DialogParts, ADialogWithoutItsPartsStillShowsAndCloses) {
    UiHarness h;
    SceneObject* d = h.Ui("Bare");
    d->AddComponent<DialogBox>();
    DialogBox::Show("x", DialogButton::YesNo, [](int) {});
    EXPECT_TRUE(DialogBox::isShowing());
    // There is no button to click here, so the handler is called directly. It has to close the
    // dialog even though text, buttons and canvas are absent.
    DialogBox::Button1_OnClick();
    EXPECT_FALSE(DialogBox::isShowing());
}

// --- busy indicator and match loading picture ------------------------------------------------

TEST(LoadingAnimTest, ShowingTwiceChangesTheCaptionAndKeepsOneSpin) {
    UiHarness h;
    SceneObject* a = h.Ui("Busy");
    h.Ui("text", a)->AddComponent<engine::Text>();
    h.Ui("icon", a)->AddComponent<engine::Image>();
    auto* anim = a->AddComponent<LoadingAnim>();
    EXPECT_FALSE(LoadingAnim::isShowing());
    // The spin runs as a task of the world, so comparing counts shows that the second Show changes
    // the caption without starting another spin.
    const std::size_t before = h.world.tasks().count();
    LoadingAnim::Show("Loading...");
    LoadingAnim::Show("Matchmaking...");
    EXPECT_EQ(h.world.tasks().count(), before + 1);
    EXPECT_EQ(Must(anim->text).text, "Matchmaking...");
    // Gives the clock a non-zero smoothed step before the frames in which the icon has to turn.
    engine::Clock::SetSmoothDeltaTime(kDt);
    h.Frames(3);
    EXPECT_TRUE(anim->isTurning());
    const float z = Must(anim->loadingImage).transform().localEulerAngles().z;
    EXPECT_GT(z, 0.0f);  // turned clockwise on screen
    LoadingAnim::Close();
    // The count is compared only after a frame, which lets the closed spin end and leave the task
    // list.
    h.Frame();
    EXPECT_FALSE(anim->isTurning());
    EXPECT_EQ(h.world.tasks().count(), before);
}

TEST(LoadingGameTest, ShowsTheTextOfTheMode) {
    UiHarness h;
    SceneObject* g = h.Ui("LoadingGame");
    h.Ui("info", g)->AddComponent<engine::Text>();
    auto* screen = g->AddComponent<LoadingGame>();
    TextData::trainingInfo = "Fly against bots";
    TextData::soloGameInfo = "Everyone for himself";
    TextData::teamGameInfo = "Two teams";
    struct Case {
        GameMode mode;
        std::string text;
    };
    // HeliRun has none of the three texts. It comes last, after Team, so the empty string also
    // proves that the old text is cleared and not left standing.
    const Case cases[] = {{GameMode::Training, "Fly against bots"},
                          {GameMode::Solo, "Everyone for himself"},
                          {GameMode::Team, "Two teams"},
                          {GameMode::HeliRun, ""}};
    for (const Case& c : cases) {
        LoadingGame::Show(c.mode);
        EXPECT_TRUE(LoadingGame::isShowing());
        EXPECT_EQ(Must(screen->info).text, c.text);
    }
    LoadingGame::Close();
    EXPECT_FALSE(LoadingGame::isShowing());
}

// --- messages and pick-up notices --------------------------------------------------------------

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* m = h.Ui("Messages", nullptr, {600, 60});
        // Kept inactive until the template path is set, as the message component needs it in place
        // before it starts.
        m->SetActive(false);
        message = m->AddComponent<UIMessage>();
        message->messageTemplate = "UI/Message";
        message->opacity = 0.8f;
        m->SetActive(true);
    }
    UiHarness h;
    UIMessage* message = nullptr;
};

// The counts add up to one timeline: 70 frames are just past a fade-in of about a second, 240 are
// 4 s and still fully opaque, 270 are 4.5 s and in the fade-out, and 310 are past the 5 s at which
// the message is gone.
TEST_F(MessageTest, FadesInHoldsFadesOutAndIsGoneAfterFiveSeconds) {
    message->Show("Level 2", engine::Color::green());
    SceneObject* m = message->lastMessage.get();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(message->isShowing());
    // Points into the message object, so it may be used only while the message lives; the last use
    // comes before the frames that remove it.
    auto* g = &Deref(m->GetComponent<engine::Graphic>());
    EXPECT_EQ(g->color.g, 1.0f);
    EXPECT_EQ(g->color.a, 0.0f);
    EXPECT_EQ(Deref(Deref(m->FindChild("text")).GetComponent<engine::Text>()).text, "Level 2");
    h.Frames(70);  // faded in
    EXPECT_FLOAT_EQ(g->color.a, 1.0f);
    h.Frames(170);  // held for 3 s after the fade-in
    EXPECT_FLOAT_EQ(g->color.a, 1.0f);
    h.Frames(30);  // then fading out
    EXPECT_LT(g->color.a, 0.9f);
    EXPECT_TRUE(message->isShowing());
    h.Frames(40);  // gone 5 s after it was made
    EXPECT_FALSE(message->isShowing());
}

TEST_F(MessageTest, ANewMessageReplacesTheOldOneAndIsSixteenUnitsPerCharacter) {
    message->Show("first", engine::Color::white());
    // A reference that turns false once its object is destroyed, so it can be tested after the
    // replacement without touching the dead message.
    engine::ObjectRef first = message->lastMessage;
    h.Frame();
    message->Show("0123456789", engine::Color::red());
    h.Frame();
    EXPECT_FALSE(first);
    SceneObject* m = message->lastMessage.get();
    ASSERT_NE(m, nullptr);
    // Ten characters at 16 units each make 160.
    EXPECT_FLOAT_EQ(Deref(m->GetComponent<engine::RectTransform>()).width(), 160.0f);
    EXPECT_EQ(Deref(m->GetComponent<engine::Graphic>()).color.r, 1.0f);
}

// A path that leads to no template has to leave the component not showing, without a crash.
TEST_F(MessageTest, AMissingTemplateShowsNothing) {
    message->messageTemplate = "UI/NoSuchMessage";
    message->Show("x", engine::Color::white());
    EXPECT_FALSE(message->isShowing());
}

TEST(TakeUpTest, TwoPickUpsWithinHalfASecondShowOneNotice) {
    UiHarness h;
    SceneObject* o = h.Ui("TakeUps");
    o->SetActive(false);
    auto* takeUp = o->AddComponent<UITakeUp>();
    takeUp->takeUpTemplate = "UI/TakeUp";
    o->SetActive(true);
    h.Frame();
    auto icon = std::make_shared<engine::Sprite>();
    takeUp->Show(icon);
    h.Frames(10);
    // Ten frames, about 0.17 s, after the first notice, so within the half second in which another
    // one is dropped: the child count stays at 1.
    takeUp->Show(icon);
    EXPECT_EQ(o->transform().childCount(), 1u);
    SceneObject& notice = Deref(o->transform().GetChild(0)).object();
    auto& noticeIcon = Deref(Deref(notice.FindChild("icon")).GetComponent<engine::Image>());
    EXPECT_EQ(noticeIcon.activeSprite(), icon.get());
    auto& rect = Deref(notice.GetComponent<engine::RectTransform>());
    // Taken when the notice has already been rising for ten frames; the check is on the further
    // climb of more than 50 units over the next half second.
    const float y0 = rect.anchoredPosition.y;
    h.Frames(30);
    EXPECT_GT(rect.anchoredPosition.y, y0 + 50.0f);
    EXPECT_LT(Deref(notice.GetComponent<engine::Graphic>()).color.a, 1.0f);
    // This brings the total to 100 frames, about 1.67 s. The references to the notice and its
    // parts must not be used from here on, as the object is gone.
    h.Frames(60);  // gone after 1.5 s; a later pick-up shows again
    EXPECT_EQ(o->transform().childCount(), 0u);
    takeUp->Show(icon);
    EXPECT_EQ(o->transform().childCount(), 1u);
}

}  // namespace
}  // namespace game
