// The dispatcher on fake ports, without the simulated device: each kind of
// answer, in each waiting state, reaches the conversation waiting for it;
// a chunk of two answers reaches both in order; a silence reaches the
// conversation whose frame is awaited.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "sender_probe.h"
#include "fakes.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// A long answer: code and data; header and check bytes are not examined.
Bytes answer(std::uint8_t code, const Bytes& data) {
    Bytes a{0xAA, 0x01, 0x11, 0x12, 0x34, 0x56, 0x00, code, static_cast<std::uint8_t>(data.size())};
    for (std::uint8_t b : data) a.push_back(b);
    for (std::uint8_t b : {0x00, 0x00, 0x0D}) a.push_back(b);
    return a;
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kLineOk = answer(0x1F, {0x00, 0x00});
const Bytes kClosed = answer(0x1C, {0x00, 0x00, 0x00, 0x00, 0x00, 0x07});  // receipt number 7
const Bytes kArticleOk = answer(0x74, {0x00});
const Bytes kAnswerC = answer(0x20, {0xFF});
const Bytes kShort{0x5F, 0x20, 0x00, 0x0D};

// A bridge at rest on a model, with a receipt of header, one sale and the
// closing payment in work, and one article in the local table.
struct Dispatch : Bench {
    explicit Dispatch(int model) {
        writeWorkingConfig("", model);
        activate();
        App& a = app();
        a.setArtikli.append({"8600000000011", 5, "8600000000011", "HLEB", 45.0, 2});
        ReceiptInWork& r = a.receipt;
        r.BonFileName = "00001.bon";
        std::ofstream(folder("Bon") / r.BonFileName) << "x";
        r.line(0).lineType = 100;
        r.line(1) = sale();
        r.line(2).lineType = -1;
        a.Form1.Timer.setEnabled(false);
        SenderProbe::FrameSeq(a.sender) = 10;
        serial.written.clear();
    }
    static racun sale() {
        racun l;
        l.lineType = 200;
        l.articleNumber = 5;
        l.code = l.barcode = "8600000000011";
        l.name = "HLEB";
        l.quantity = 1;
        l.price = 45;
        l.taxGroup = 2;
        return l;
    }
    void sending() {
        app().receipt.ReceiptActive = app().receipt.ReceiptSending = 1;
    }
    void deliver(const Bytes& chunk) {
        click([chunk](App& a) { a.link.receivedSerialChunk(chunk); });
    }
    // The command byte of every frame written since set-up.
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Bytes& w : serial.written) out.push_back(w.size() > 7 && w[0] == 0xAA ? w[7] : -1);
        return out;
    }
};

// Which conversation took the answer, seen from outside.
enum Taker { Nobody, ReceiptLine, ReceiptClose, Drawer, ArticleCheck, HeaderAnswer, ArticleLoop };

struct Case {
    const char* what;
    int model;
    std::function<void(Dispatch&)> waiting;
    Bytes chunk;
    Taker taker;
};

}  // namespace

TEST(Dispatcher, EachAnswerReachesTheConversationWaitingForIt) {
    const auto receiptSending = [](Dispatch& d) { d.sending(); };
    const auto drawer = [](Dispatch& d) {
        std::ofstream(d.folder("UKasu") / "OF.sys") << "";
        d.app().intake.CmdFileName = "OF.sys";
        d.app().commandFiles.CmdFileActive = d.app().commandFiles.DrawerWaiting = 1;
    };
    const auto checking = [](Dispatch& d) {
        d.app().receipt.ReceiptActive = 1;
        d.app().conversation.CheckLine = 1;
    };
    const auto nothing = [](Dispatch&) {};
    const Case cases[] = {
        {"A: a line answer while a receipt is sent", 1, receiptSending, kLineOk, ReceiptLine},
        {"B: a line answer while a receipt is sent", 5, receiptSending, kLineOk, ReceiptLine},
        {"A: the same answer code while the drawer waits", 1, drawer, kLineOk, Drawer},
        {"B: the end of the receipt", 5, receiptSending, kClosed, ReceiptClose},
        {"A: an end of receipt after its receipt ended", 1, nothing, kClosed, Nobody},
        {"A: an article write answered during the check", 1, checking, kArticleOk, ArticleCheck},
        {"A: an article write answered while the write loop runs", 1,
         [](Dispatch& d) { d.app().articleMemory.state.ArtWriteMode = 1; }, kArticleOk, ArticleLoop},
        {"C2: the ready answer when no article mode frame is awaited", 2, receiptSending, kShort, Nobody},
        {"A: a short answer", 1, receiptSending, kShort, Nobody},
        {"A: an answer of another code", 1, receiptSending, answer(0x20, {0xFF}), Nobody},
        {"C2: a line answer", 2, receiptSending, kAnswerC, ReceiptLine},
        {"C2: a line answer after its receipt ended", 2,
         [](Dispatch& d) { d.app().conversation.CloseSent = 1; }, kAnswerC, Nobody},
        {"C3: a line answer", 3, receiptSending, kAnswerC, ReceiptLine},
        {"C3: no receipt active", 3, nothing, kAnswerC, Nobody},
        {"C3: an article write answered during the check", 3,
         [](Dispatch& d) {
             d.app().receipt.ReceiptActive = 1;
             d.app().conversation.CheckLine = 1;
             d.app().conversation.PricePending = 1;
         },
         kAnswerC, ArticleCheck},
        {"C3: the header's answer before the check", 3,
         [](Dispatch& d) {
             d.app().receipt.ReceiptActive = 1;
             d.app().conversation.HeaderFirst = 1;
             d.app().conversation.CheckLine = 1;
         },
         kAnswerC, HeaderAnswer},
        {"C2: a header flag left over from model 3 means nothing", 2,
         [](Dispatch& d) {
             d.sending();
             d.app().conversation.HeaderFirst = 1;
         },
         kAnswerC, ReceiptLine},
        {"P: a long answer of a code the printer does not use stays in the buffer", 4, receiptSending, answer(0x03, {0xFF}), Nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dispatch d(c.model);
        App& a = d.app();
        c.waiting(d);
        const int rxBefore = static_cast<int>(c.chunk.size());
        d.deliver(c.chunk);
        const bool taken = c.taker != Nobody;
        EXPECT_EQ(SenderProbe::FrameSeq(a.sender), taken ? 12u : 10u);
        if (!taken) {
            EXPECT_TRUE(d.serial.written.empty());
            // An answer nobody took stays for the watchdog (the printer's too).
            if (c.chunk[0] == 0xAA) {
                EXPECT_EQ(SenderProbe::rx(a.sender).RxLength, rxBefore);
            }
        }
        switch (c.taker) {
            case ReceiptLine:
                EXPECT_EQ(a.receipt.Step, 1);
                ASSERT_FALSE(d.serial.written.empty());
                // The sale of line 1 goes out, with each model's own code.
                EXPECT_EQ(d.codes().back(), c.model == 1 ? 0x0B : c.model == 5 ? 0x05 : 0x03);
                break;
            case ReceiptClose:
                EXPECT_EQ(a.receipt.ReceiptActive, 0);
                EXPECT_TRUE(fs::exists(d.folder("Arhiva") / "10-12-2026" / "00001.7.bon"));
                break;
            case Drawer:
                EXPECT_EQ(a.commandFiles.DrawerWaiting, 0);
                EXPECT_EQ(a.commandFiles.CmdFileActive, 0);
                EXPECT_EQ(a.receipt.Step, 0) << "the drawer is not a receipt line";
                EXPECT_TRUE(fs::exists(d.folder("Arhiva") / "10-12-2026" / "OF.sys"));
                break;
            case ArticleCheck:
            case HeaderAnswer:
                // The check went on: with nothing left to write, the header goes out.
                EXPECT_EQ(a.conversation.CheckLine, 2);
                EXPECT_EQ(a.conversation.HeaderFirst, 0);
                EXPECT_EQ(a.receipt.Step, 0);
                ASSERT_FALSE(d.serial.written.empty());
                EXPECT_EQ(d.codes().back(), 0x01);
                // The article check saves the table it followed; the header's answer only starts the check.
                EXPECT_EQ(fs::exists(d.dir.path / "artikli.dat"), c.taker == ArticleCheck);
                break;
            case ArticleLoop:
                // The table has nothing more to write: the loop ends.
                EXPECT_EQ(a.articleMemory.state.ArtWriteMode, 0);
                EXPECT_TRUE(a.frmArt.BtnKasaRead.enabled);
                break;
            case Nobody: break;
        }
    }
}

TEST(Dispatcher, AChunkOfTwoAnswersReachesBothInOrder) {
    Dispatch d(1);
    App& a = d.app();
    d.sending();
    a.receipt.Step = 1;  // the sale is awaited; the closing payment comes next
    d.deliver(cat(kLineOk, kClosed));
    // The line answer sent the closing payment, then the end archived the receipt.
    EXPECT_EQ(d.codes(), (std::vector<int>{a.settings.device().paymentCode}));
    EXPECT_EQ(SenderProbe::FrameSeq(a.sender), 14u);
    EXPECT_EQ(a.receipt.ReceiptActive, 0);
    EXPECT_TRUE(fs::exists(d.folder("Arhiva") / "10-12-2026" / "00001.7.bon"));
    EXPECT_EQ(SenderProbe::rx(a.sender).RxLength, 0);

    // A complete answer followed by the start of the next one: the first is
    // taken, the rest waits in the buffer for its remaining bytes.
    Dispatch p(2);
    p.sending();
    p.deliver(cat(kAnswerC, Bytes(kAnswerC.begin(), kAnswerC.begin() + 4)));
    EXPECT_EQ(p.app().receipt.Step, 1);
    EXPECT_EQ(SenderProbe::rx(p.app().sender).RxLength, 4);
    p.deliver(Bytes(kAnswerC.begin() + 4, kAnswerC.end()));
    EXPECT_EQ(p.app().receipt.Step, 2);
}

TEST(Dispatcher, APrinterAnswerOfSixteenBytesIsAStatusAnswer) {
    // Four data bytes put the end byte 0x0D at byte 15, where the echoed
    // command stands: the idle state (byte 10) starts the watcher.
    Dispatch d(4);
    d.app().receipt.BonFileName.clear();
    d.deliver({0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x00, 0x20, 0x04, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0D});
    EXPECT_TRUE(d.app().Form1.Timer.enabled());
    EXPECT_EQ(SenderProbe::FrameSeq(d.app().sender), 12u);
}

TEST(Dispatcher, AnAnswerNobodyTakesDoesNotHoldUpTheOneAfterIt) {
    // Model 3 takes nothing while no receipt is active; the short answer is
    // nobody's on any cash register. Each comes before a line answer in one
    // chunk: the line answer is taken and the chunk is done.
    for (const Bytes& stale : {kShort, kAnswerC}) {
        Dispatch d(1);
        d.sending();
        d.deliver(cat(stale, kLineOk));
        EXPECT_EQ(d.app().receipt.Step, 1);
        EXPECT_EQ(SenderProbe::rx(d.app().sender).RxLength, 0);
    }
    Dispatch d(3);
    d.deliver(cat(kAnswerC, kAnswerC));  // no receipt active: neither is taken
    EXPECT_EQ(SenderProbe::FrameSeq(d.app().sender), 10u);
    EXPECT_EQ(SenderProbe::rx(d.app().sender).RxLength, static_cast<int>(kAnswerC.size()));
}

TEST(Dispatcher, ASilenceReachesTheConversationWhoseFrameIsAwaited) {
    // The watchdog runs out: armed, as every watched frame leaves it.
    const auto tick = [](Dispatch& d) {
        d.click([](App& a) {
            a.sender.arm();
            a.sender.watchdog().fire();
        });
    };
    {
        SCOPED_TRACE("C2 receipt: its stored copy again");
        Dispatch d(2);
        d.click([](App& a) { a.commands.Prijava(a.receipt.line(0)); });
        d.sending();
        const Bytes first = d.serial.written.back();
        tick(d);
        ASSERT_EQ(d.serial.written.size(), 2u);
        EXPECT_EQ(d.serial.written.back(), first);
        EXPECT_EQ(SenderProbe::ReceiptRetries(d.app().sender), 1);
    }
    {
        SCOPED_TRACE("A receipt: the awaited line built again");
        Dispatch d(1);
        d.sending();
        d.app().receipt.Step = 1;
        tick(d);
        EXPECT_EQ(d.codes(), (std::vector<int>{0x0B}));
        EXPECT_EQ(SenderProbe::ReceiptRetries(d.app().sender), 1);
    }
    {
        SCOPED_TRACE("A drawer: waited for, never resent");
        Dispatch d(1);
        d.app().commandFiles.DrawerWaiting = 1;
        SenderProbe::ReceiptRetries(d.app().sender) = 0;
        tick(d);
        EXPECT_TRUE(d.serial.written.empty());
        EXPECT_EQ(SenderProbe::ReceiptRetries(d.app().sender), 1);
        EXPECT_TRUE(d.app().sender.watchdog().enabled()) << "the wait goes on";
    }
    {
        SCOPED_TRACE("a service frame: its copy again, then given up");
        Dispatch d(1);
        d.click([](App& a) { a.commands.CitanjeArtikla(3); });
        const Bytes read = d.serial.written.back();
        d.app().frmArt.BtnKasaRead.enabled = false;
        for (int i = 0; i < 3; ++i) tick(d);
        EXPECT_EQ(d.serial.written, (std::vector<Bytes>{read, read, read, read}));
        d.op.shown.clear();
        tick(d);
        EXPECT_EQ(d.serial.written.size(), 4u);
        ASSERT_EQ(d.op.shown.size(), 1u);
        EXPECT_EQ(d.op.shown[0].text, "Doslo je do greske u komunikaciji!");
        EXPECT_TRUE(d.app().frmArt.BtnKasaRead.enabled);
    }
    {
        SCOPED_TRACE("nothing awaited");
        Dispatch d(1);
        tick(d);
        EXPECT_TRUE(d.serial.written.empty());
        EXPECT_TRUE(d.op.shown.empty());
    }
}

}  // namespace kestora::test

namespace kestora::test {

TEST(Dispatcher, Model2ArticleModeEndsOnlyWithItsExactAnswer) {
    struct Case {
        const char* what;
        Bytes answer;
        bool ends;
    } cases[] = {
        {"the four bytes", {0x5F, 0x10, 0x00, 0x0D}, true},
        {"another byte 2 and length", {0x5F, 0x10, 0x01, 0x00, 0x0D}, false},
        {"the ready answer instead", {0x5F, 0x20, 0x00, 0x0D}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dispatch d(2);
        App& a = d.app();
        a.articleMemory.state.ArtDeviceReady = 1;
        a.frmArt.disableActionButtons();
        d.click([](App& app) { app.commands.ArticleModeOff(); });
        d.deliver(c.answer);
        EXPECT_EQ(a.articleMemory.state.ArtDeviceReady, c.ends ? 0 : 1);
        EXPECT_EQ(a.frmArt.BtnKasaRead.enabled, c.ends);
        EXPECT_EQ(a.sender.watchdog().enabled(), !c.ends) << "an answer not taken leaves the watchdog on";
    }
}

}  // namespace kestora::test
