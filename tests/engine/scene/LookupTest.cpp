// Finding components and children in a tree.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace engine {
namespace {

struct Tag : Component {};
// Derived from Tag, so a search for Tag finds it as well, while a search for SubTag does not find
// a plain Tag.
struct SubTag : Tag {};

// root
// ├─ a (inactive)
// │  └─ a1 [SubTag]
// └─ b [Tag]
//    └─ target [Tag]
struct Tree {
    // The initialisers run in the order of declaration and each uses earlier members, so the lines
    // cannot be reordered freely.
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* a = world.CreateObject("a", &root->transform());
    SceneObject* a1 = world.CreateObject("a1", &a->transform());
    SceneObject* b = world.CreateObject("b", &root->transform());
    SceneObject* target = world.CreateObject("target", &b->transform());
    SubTag* a1Tag = a1->AddComponent<SubTag>();
    Tag* bTag = b->AddComponent<Tag>();
    Tag* targetTag = target->AddComponent<Tag>();
    // Switches the branch off after it is complete. The object a1 keeps its own active flag and is
    // inactive only through its parent.
    Tree() { a->SetActive(false); }
};

TEST(Lookup, ComponentInChildrenIsDepthFirstAndSkipsInactiveUnlessAsked) {
    Tree t;
    EXPECT_EQ(t.root->GetComponentInChildren<Tag>(), t.bTag);
    // With inactive objects included, the branch under a is walked first and a1 is reached before
    // b. Without them the first match is b.
    EXPECT_EQ(t.root->GetComponentInChildren<Tag>(true), t.a1Tag);
    EXPECT_EQ(t.root->GetComponentInChildren<SubTag>(), nullptr);
    // The tags on b and target; the call below adds the one on a1.
    EXPECT_EQ(t.root->GetComponentsInChildren<Tag>().size(), 2u);
    EXPECT_EQ(t.root->GetComponentsInChildren<Tag>(true).size(), 3u);
}

TEST(Lookup, ComponentInParentStartsAtTheObject) {
    Tree t;
    EXPECT_EQ(t.target->GetComponentInParent<Tag>(), t.targetTag);
    t.target->GetComponent<Tag>()->SetEnabled(false);  // disabled still counts
    EXPECT_EQ(t.target->GetComponentInParent<Tag>(), t.targetTag);
    // The search goes upwards, so the tags below root do not count.
    EXPECT_EQ(t.root->GetComponentInParent<Tag>(), nullptr);
    // The flag is needed because a1 itself is inactive in the hierarchy.
    EXPECT_EQ(t.a1->GetComponentInParent<SubTag>(true), t.a1Tag);
}

TEST(Lookup, FindChildIncludesItselfAndSkipsInactive) {
    Tree t;
    struct Case {
        const char* name;
        SceneObject* expected;
    };
    // The last entry differs from "target" in its first letter only, which pins the match as
    // case-sensitive.
    const Case cases[] = {
        {"root", t.root}, {"target", t.target}, {"a", nullptr},
        {"a1", nullptr},  {"Target", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.root->FindChild(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(t.root->transform().Find("a/a1"), &t.a1->transform());  // direct path: inactive ok
    EXPECT_EQ(t.root->transform().Find("b/missing"), nullptr);
}

TEST(Lookup, WorldFindsObjectsOfAType) {
    Tree t;
    EXPECT_EQ(t.world.FindObjectsOfType<Tag>().size(), 2u);
    // The one SubTag is in the inactive branch, so the plain search returns null.
    EXPECT_EQ(t.world.FindObjectOfType<SubTag>(), nullptr);
    EXPECT_EQ(t.world.FindObjectOfType<SubTag>(true), t.a1Tag);
}

TEST(Lookup, ActiveInHierarchyFollowsTheParents) {
    Tree t;
    EXPECT_TRUE(t.a1->activeSelf());
    EXPECT_FALSE(t.a1->activeInHierarchy());
    t.a->SetActive(true);
    EXPECT_TRUE(t.a1->activeInHierarchy());
    // From here the state depends on b and no longer on a, so switching b off must reach the
    // object that has just moved in.
    t.a1->transform().SetParent(&t.b->transform());
    t.b->SetActive(false);
    EXPECT_FALSE(t.a1->activeInHierarchy());
    EXPECT_FALSE(t.a1Tag->isActiveAndEnabled());
}

}  // namespace
}  // namespace engine
