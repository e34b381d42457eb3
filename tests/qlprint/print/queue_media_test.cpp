// A queue's media matched to a stock's page, as plain data: the sizes and
// margins the server gives for the real drivers' queues (the LabelWriter
// 450's PPD, the QL-570's, an office laser's), the roll a queue has
// loaded, text in the unprintable margin, and what a refusal names.
#include <gtest/gtest.h>

#include "qlprint/layout/layout.h"
#include "qlprint/print/queue_media.h"
#include "qlprint/stock/stock.h"
#include "qlprint/stock/stock_names.h"

namespace {

// Excerpts of the drivers' page sizes as the server lists them: name,
// words, width and length in points, margins left, bottom, right, top.
Queue labelwriter_450() {
    Queue queue;
    queue.name = "lw";
    queue.media = {
        {"w72h72", "11353 Multi-Purpose", 72, 72, 4.32, 4.32, 2.88, 4.32},
        {"w79h252", "30252 Address", 78.96, 252, 4.32, 4.32, 2.88, 16.56},
        {"w102h252", "30321 Large Address", 101.28, 251.04, 4.32, 4.32, 2.88, 16.08},
        {"w167h288", "30256 Shipping", 166.56, 288, 4.08, 4.32, 2.88, 16.8},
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
    queue.media = {
        {"29x90mm", "29mm x 90mm", 82, 255, 4.32, 8.4, 4.32, 8.4},
        {"38x90mm", "38mm x 90mm", 108, 255, 4.32, 8.4, 4.32, 8.4},
        {"62mm", "62mm", 176, 284, 4.32, 8.4, 4.32, 8.4},
        {"62x29mm", "62mm x 29mm", 176, 82, 4.32, 8.4, 4.32, 8.4},
    };
    queue.default_media = "29x90mm";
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
        const MediaMatch match = match_media(c.queue, page.width, page.height);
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
    // LabelWriter's custom sizes take (161.28 pt), a size of its own on a
    // queue that takes 4 x 1 in.
    EXPECT_EQ(match_media(labelwriter_450(), 288, 72).media, nullptr);
    EXPECT_FALSE(takes_custom_size(labelwriter_450(), 288, 72));
    EXPECT_TRUE(takes_custom_size(labelwriter_450(), 72, 288));
    EXPECT_FALSE(takes_custom_size(ql_570(), 72, 288));
}

TEST(QlprintQueueMedia, ARollPrinterPrintsTheRollItHasLoaded) {
    const Stock* dymo = loaded_stock(labelwriter_450(), built_in());
    ASSERT_NE(dymo, nullptr);
    EXPECT_EQ(dymo->name, "Dymo 30252");
    // 28 mm labels fit 29x90mm within a millimetre too; the 29 mm one is nearer.
    const Stock* brother = loaded_stock(ql_570(), built_in());
    ASSERT_NE(brother, nullptr);
    EXPECT_EQ(brother->name, "Brother DK-11201");
    Queue tape = ql_570();
    tape.default_media = "62mm";
    ASSERT_NE(loaded_stock(tape, built_in()), nullptr);
    EXPECT_EQ(loaded_stock(tape, built_in())->name, "Brother DK-22205");
    // An office printer's default is its paper, not a roll; a default the
    // queue does not list is none.
    EXPECT_FALSE(is_roll_queue(office()));
    EXPECT_EQ(loaded_stock(office(), built_in()), nullptr);
    Queue unknown = labelwriter_450();
    unknown.default_media = "w999h999";
    EXPECT_EQ(loaded_stock(unknown, built_in()), nullptr);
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
