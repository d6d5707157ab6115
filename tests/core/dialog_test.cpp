/*
 * Checks OperatorDialog through a fake operator front end that records each shown dialog and
 * answers from a queue of button numbers. The ChoiceMode and OkOnlyMode flags pick the button set.
 * YesResult is cleared at every show, while ChoiceResult keeps its last choice. Replaced choice
 * captions last until put back, and an outside close reaches the front end only during a show.
 */
#include <gtest/gtest.h>

#include "base/operator_dialog.h"
#include "fakes.h"

namespace kestora::test {

struct DialogFixture : ::testing::Test {
    FakeOperator op;
    OperatorDialog d{op};
    // The flags and answers are set before ShowModal so the show reads them; the answer number
    // picks the pressed button, and 0 stands for the close box.
    void show(std::uint8_t choice, std::uint8_t okOnly, std::deque<int> answers) {
        d.ChoiceMode = choice;
        d.OkOnlyMode = okOnly;
        op.answers = std::move(answers);
        d.ShowModal();
    }
};

TEST_F(DialogFixture, FlagsChooseTheButtonSet) {
    struct Case { std::uint8_t choice, okOnly; std::vector<std::string> buttons; };
    const Case cases[] = {
        {0, 0, {"U redu", "Otkaz"}},
        {1, 0, {"Nastavi", "Zaustavi", "Ponovi"}},
        {0, 1, {"OK"}},
        {1, 1, {"OK"}},  // the single button wins
    };
    for (const Case& c : cases) {
        show(c.choice, c.okOnly, {1});
        EXPECT_EQ(op.shown.back().buttons, c.buttons);
        EXPECT_EQ(d.BtnOK.visible, c.okOnly == 1);
        EXPECT_EQ(d.Button1.visible, c.choice == 0 && c.okOnly == 0);
        EXPECT_EQ(d.BtnRepeat.visible, c.choice == 1 && c.okOnly == 0);
    }
}

TEST_F(DialogFixture, YesResultIsResetAtEveryShow) {
    show(0, 0, {1});
    EXPECT_EQ(d.YesResult, 1);
    show(0, 0, {0});  // the close box
    EXPECT_EQ(d.YesResult, 0);
    show(0, 0, {1});
    // Answer 2 is the second button, Otkaz, and it clears the YesResult of 1 left by the show
    // before.
    show(0, 0, {2});
    EXPECT_EQ(d.YesResult, 0);
    show(0, 0, {1});
    show(0, 1, {1});  // "OK" sets nothing, but the show reset it
    EXPECT_EQ(d.YesResult, 0);
}

TEST_F(DialogFixture, ChoiceResultIsKeptWhenClosedWithoutAChoice) {
    show(1, 0, {3});
    EXPECT_EQ(d.ChoiceResult, 3);
    show(1, 0, {0});  // closed from outside
    EXPECT_EQ(d.ChoiceResult, 3);
    show(1, 0, {1});
    EXPECT_EQ(d.ChoiceResult, 1);
    show(0, 0, {1});  // a confirmation leaves the choice alone
    EXPECT_EQ(d.ChoiceResult, 1);
}

TEST_F(DialogFixture, ReplacedCaptionsStayUntilPutBack) {
    d.setChoiceCaptions("Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje");
    show(1, 0, {2});
    EXPECT_EQ(op.shown.back().buttons, (std::vector<std::string>{"Zatvori prethodni", "Storniraj prethodni", "Nastavi dalje"}));
    EXPECT_EQ(d.ChoiceResult, 2);
    show(1, 0, {2});
    EXPECT_EQ(op.shown.back().buttons[0], "Zatvori prethodni");
    d.defaultChoiceCaptions();
    show(1, 0, {2});
    EXPECT_EQ(op.shown.back().buttons, (std::vector<std::string>{"Nastavi", "Zaustavi", "Ponovi"}));
}

TEST_F(DialogFixture, ClosingFromOutsideReachesTheFrontEndOnlyWhileShowing) {
    // With no dialog showing, an outside close is not passed to the front end.
    d.closeFromOutside();
    EXPECT_EQ(op.closedFromOutside, 0);
    op.whileShown = [this] { d.closeFromOutside(); };
    show(1, 0, {0});
    EXPECT_EQ(op.closedFromOutside, 1);
    EXPECT_FALSE(d.showing());
}

}  // namespace kestora::test
