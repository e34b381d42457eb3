// A queue's media matched to a stock's page, as plain data: the sizes and
// margins the server gives for the real drivers' queues (the LabelWriter
// 450's PPD, the QL-570's, an office laser's), the roll a queue has
// loaded, text in the unprintable margin, and what a refusal names.
#include <gtest/gtest.h>

#include "qlprint/layout/layout.h"
#include "qlprint/print/ppd_media.h"
#include "qlprint/print/queue_media.h"
#include "qlprint/stock/stock.h"
#include "qlprint/stock/stock_names.h"

namespace {

// Excerpts of the drivers' page sizes as the server lists them: name,
// words, width and length in points, margins left, bottom, right, top.
Queue labelwriter_450() {
    Queue queue;
    queue.name = "lw";
    queue.model = "DYMO LabelWriter 450";
    queue.media = {
        {"w72h72", "11353 Multi-Purpose", 72, 72, 4.32, 4.32, 2.88, 4.32},
        {"w79h252", "30252 Address", 78.96, 252, 4.32, 4.32, 2.88, 16.56},
        {"w102h252", "30321 Large Address", 101.28, 251.04, 4.32, 4.32, 2.88, 16.08},
        {"w167h288", "30256 Shipping", 166.56, 288, 4.08, 4.32, 2.88, 16.8},
        {"w79h252.1", "30320 Address", 78.96, 252, 4.32, 4.32, 2.88, 16.56},
        {"w79h252.2", "99010 Standard Address", 78.96, 252, 4.32, 4.32, 2.88, 16.56},
        {"w154h286", "30323 Shipping", 154, 286, 4.32, 4.32, 3.76, 15.52},
    };
    queue.default_media = "w79h252";
    queue.custom_min_width = 10;
    queue.custom_max_width = 161.28;
    queue.custom_min_length = 10;
    queue.custom_max_length = 7680;
    return queue;
}

Queue ql_570() {
    Queue queue;
    queue.name = "ql";
    queue.model = "Brother QL-570 Foomatic/ptouch-ql (recommended)";
    queue.media = {
        {"29x90mm", "29mm x 90mm", 82, 255, 4.32, 8.4, 4.32, 8.4},
        {"38x90mm", "38mm x 90mm", 108, 255, 4.32, 8.4, 4.32, 8.4},
        {"62mm", "62mm", 176, 284, 4.32, 8.4, 4.32, 8.4},
        {"62x29mm", "62mm x 29mm", 176, 82, 4.32, 8.4, 4.32, 8.4},
        {"62x100mm", "62mm x 100mm", 176, 283, 4.32, 8.4, 4.32, 8.4},
    };
    for (QueueMedia& media : queue.media)
        media.continuous = is_continuous_media(media.name, media.text);
    queue.default_media = "29x90mm";
    queue.custom_min_width = queue.custom_min_length = 36;
    queue.custom_max_width = queue.custom_max_length = 100000;
    return queue;
}

Queue office() {
    Queue queue;
    queue.name = "office";
    queue.media = {{"Letter", "US Letter", 612, 792, 18, 36, 18, 36},
                   {"A4", "A4", 595.28, 841.89, 18, 36, 18, 36}};
    queue.default_media = "Letter";
    return queue;
}

const Stock& stock(const std::string& name) {
    static const Database none;
    const StockMatch match = match_stock(name, {}, [&]() -> const Database& { return none; });
    EXPECT_NE(match.stock, nullptr) << name;
    return *match.stock;
}

std::vector<const Stock*> built_in() {
    std::vector<const Stock*> stocks;
    for (const Stock& s : stock_catalogue())
        stocks.push_back(&s);
    return stocks;
}

TEST(QlprintQueueMedia, EachStockGoesOnTheSizeOfItsPageEitherWayRound) {
    struct Case {
        Queue queue;
        const char* stock;
        const char* media; // null: none
        bool turned;
    };
    const Case cases[] = {
        // Fed portrait, read along: the server turns the label's page.
        {labelwriter_450(), "30252", "w79h252", true},
        {labelwriter_450(), "30320", "w79h252", true},
        {labelwriter_450(), "99010", "w79h252", true},
        {labelwriter_450(), "30321", "w102h252", true},
        {labelwriter_450(), "99012", "w102h252", true},
        {labelwriter_450(), "30256", "w167h288", true},
        {labelwriter_450(), "DK-11201", nullptr, false}, // 90 mm: 2 mm longer than any
        {labelwriter_450(), "5160", nullptr, false},
        {ql_570(), "DK-11201", "29x90mm", true},
        {ql_570(), "DK-11208", "38x90mm", true},
        {ql_570(), "DK-11209", "62x29mm", false}, // fed as it reads
        {ql_570(), "DK-22205", "62mm", false},    // a continuous roll by its width
        {ql_570(), "30321", nullptr, false},
        {office(), "5160", "Letter", false},
        {office(), "L7160", "A4", false},
        {office(), "30252", nullptr, false},
    };
    for (const Case& c : cases) {
        const StockPage page = stock_page(stock(c.stock));
        // A roll printer's size is of the stock's kind; an office printer's
        // is its sheet.
        const MediaMatch match = is_roll_queue(c.queue)
                                     ? media_for_stock(c.queue, stock(c.stock))
                                     : match_media(c.queue, page.width, page.height);
        SCOPED_TRACE(std::string(c.stock) + " on " + c.queue.name);
        if (!c.media) {
            EXPECT_EQ(match.media, nullptr) << match.media->name;
            continue;
        }
        ASSERT_NE(match.media, nullptr);
        EXPECT_EQ(match.media->name, c.media);
        EXPECT_EQ(match.turned, c.turned);
    }
    // The roll of qlabels' own command is 4 in wide: more than the
    // LabelWriter's custom sizes take (161.28 pt). The QL's driver takes
    // sizes of its own up to 100,000 pt, far wider than its head.
    EXPECT_EQ(match_media(labelwriter_450(), 288, 72).media, nullptr);
    EXPECT_FALSE(takes_custom_size(labelwriter_450(), 288, 72));
    EXPECT_TRUE(takes_custom_size(labelwriter_450(), 72, 288));
    EXPECT_TRUE(takes_custom_size(ql_570(), 288, 72));
}

// The stock a loaded size is: by the driver's words where they name a
// part (sizes of one figure are told apart by them), by kind (a die-cut
// label is never a continuous roll 1 pt off it), else the nearest; none
// where the words name a part no stock is.
TEST(QlprintQueueMedia, ALoadedSizeIsTheStockTheDriverNamesIt) {
    const struct {
        Queue queue;
        const char* loaded;
        const char* stock; // null: none
    } cases[] = {
        {labelwriter_450(), "w79h252", "Dymo 30252"},
        {labelwriter_450(), "w79h252.1", "Dymo 30320"},
        {labelwriter_450(), "w79h252.2", "Dymo 99010"},
        {labelwriter_450(), "w154h286", nullptr},
        // 28 mm labels fit 29x90mm within a millimetre too; the 29 mm one is nearer.
        {ql_570(), "29x90mm", "Brother DK-11201"},
        {ql_570(), "62mm", "Brother DK-22205"},
        {ql_570(), "62x100mm", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        Queue queue = c.queue;
        queue.default_media = c.loaded;
        const QueueMedia* loaded = default_media(queue);
        ASSERT_NE(loaded, nullptr);
        const Stock* found = stock_for_media(*loaded, queue.model, built_in());
        EXPECT_EQ(found ? found->name : "none", c.stock ? c.stock : "none");
    }
    // An office printer's default is its paper, not a roll; a default the
    // queue does not list is none.
    EXPECT_TRUE(is_roll_queue(labelwriter_450()));
    EXPECT_TRUE(is_roll_queue(ql_570()));
    EXPECT_FALSE(is_roll_queue(office()));
    Queue unknown = labelwriter_450();
    unknown.default_media = "w999h999";
    EXPECT_EQ(default_media(unknown), nullptr);
}

// The head: the widest printable area, no wider than the sizes of its own
// it takes; a size that asks for more is one the driver would cut off.
TEST(QlprintQueueMedia, NoSizeWiderThanTheHead) {
    Queue se450 = labelwriter_450();
    se450.custom_max_width = 158.89;
    EXPECT_NEAR(head_width(labelwriter_450()), 159.6, 0.01);
    EXPECT_NEAR(head_width(se450), 158.89, 0.01);
    EXPECT_NEAR(head_width(ql_570()), 167.36, 0.01);
    const QueueMedia shipping = labelwriter_450().media[3];
    EXPECT_FALSE(wider_than_head(labelwriter_450(), shipping));
    EXPECT_TRUE(wider_than_head(se450, shipping));
    // No size of the shipping label's on it: nothing to print on.
    EXPECT_EQ(media_for_stock(se450, stock("Dymo 30256")).media, nullptr);
    EXPECT_NE(media_for_stock(labelwriter_450(), stock("Dymo 30256")).media, nullptr);
    // A label cut from a continuous roll as wide as one of its sides; a
    // 4 in label is wider than any roll the QL has.
    ASSERT_NE(roll_for_label(ql_570(), 252, 176), nullptr);
    EXPECT_EQ(roll_for_label(ql_570(), 252, 176)->name, "62mm");
    EXPECT_EQ(roll_for_label(ql_570(), 288, 72), nullptr);
    EXPECT_EQ(roll_for_label(labelwriter_450(), 252, 81), nullptr);
}

TEST(QlprintQueueMedia, TextInTheUnprintableMarginIsSaidWithTheOffsetThatMovesItIn) {
    const QueueMedia address = labelwriter_450().media[1]; // 16.56 pt unprintable at the top
    // A 252 x 81 label turned onto it: its left end goes to the paper's top.
    TextBox text{18, 5, 234, 76, false};
    EXPECT_EQ(unprintable_text(address, true, text, 252, 81), "");
    text.left = 10;
    EXPECT_EQ(unprintable_text(address, true, text, 252, 81),
              "the text comes within 0.14 in of the page's left edge, where w79h252 prints "
              "nothing (0.23 in); +xo 0.10i moves it in");
    // Not turned, the paper's top is the page's top.
    text = {18, 10, 234, 76, false};
    EXPECT_NE(unprintable_text(address, false, text, 252, 81).find("top edge"), std::string::npos);
    EXPECT_NE(unprintable_text(address, false, text, 252, 81).find("+yo 0.10i"), std::string::npos);
    text = {18, 20, 250, 76, false};
    EXPECT_NE(unprintable_text(address, false, text, 252, 81).find("+xo -0.02i"),
              std::string::npos);
    // Nothing drawn, nothing in the margin.
    EXPECT_EQ(unprintable_text(address, true, TextBox{}, 252, 81), "");
}

TEST(QlprintQueueMedia, ARefusalNamesEverySizeTheQueueHasAndTheStocksThatFitThem) {
    const Stock& sheet = stock("5160");
    const std::string text =
        missing_media_text(labelwriter_450(), sheet, stock_page(sheet), built_in());
    for (const char* part :
         {"\"lw\"", "5160's page, 215.9 x 279.4 mm", "w72h72 (25.4 x 25.4 mm, 11353 Multi-Purpose)",
          "w79h252 (27.9 x 88.9 mm, 30252 Address)", "w167h288", "Dymo 30252", "Dymo 30321",
          "Dymo 30256"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("Brother DK-11201"), std::string::npos) << text;
}

// Every built-in roll, laid out as qlabels' print command asks, keeps its
// text off the edges where its printer's driver prints nothing: the QL's
// ends of a label as fed (8.4 pt) on the rolls fed the way they read too.
TEST(QlprintQueueMedia, EveryBuiltInRollKeepsItsTextOffItsPrintersMargins) {
    Options command; // +pl 1i +lm .5i -tm -bm
    command.left_margin = 36;
    command.top_margin = command.bottom_margin = false;
    int rolls = 0;
    for (const Stock& roll : stock_catalogue()) {
        if (roll.brand != "Dymo" && roll.brand != "Brother") continue;
        SCOPED_TRACE(roll.name);
        ++rolls;
        const Queue queue = roll.brand == "Dymo" ? labelwriter_450() : ql_570();
        const StockPage page = stock_page(roll);
        const MediaMatch match = match_media(queue, page.width, page.height);
        ASSERT_NE(match.media, nullptr);
        Reports reports;
        const LabelBox cell = label_box(command, roll, reports);
        // A continuous label an inch long: its margins at either end.
        const double length = is_continuous(roll) ? 72 : page.height;
        const double bottom = is_continuous(roll) ? length - cell.bottom_margin
                                                  : top_edge(cell) + printable_height(cell);
        const TextBox room{left_edge(cell), top_edge(cell), left_edge(cell) + printable_width(cell),
                           bottom, false};
        EXPECT_EQ(unprintable_text(*match.media, match.turned, room, page.width, length), "");
    }
    EXPECT_EQ(rolls, 10);
}

} // namespace
