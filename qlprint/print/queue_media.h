// A print queue's media as plain data, and how a stock's page is matched
// to it: the size the queue has for the page (either way round), the
// stocks that fit a size, and text that falls where the printer cannot
// print. Filled from the print server by cups_queue; everything here is
// arithmetic, tested without a server. Lengths are in points.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qlprint/layout/layout.h"
#include "qlprint/length.h"
#include "qlprint/stock/stock.h"

// One size the queue takes: the name it is sent by (the driver's own, such
// as "w79h252", "29x90mm", "Letter", else the server's PWG name), the
// driver's words for it ("30252 Address") and the printable margins at
// each edge of the paper as it is fed.
struct QueueMedia {
    std::string name;
    std::string text;
    double width = 0, length = 0;
    double left = 0, bottom = 0, right = 0, top = 0;
    bool continuous = false; // a roll or tape fed without cuts, as the driver names it
};

struct Queue {
    std::string name;
    std::string model;             // "DYMO LabelWriter 450"
    std::vector<QueueMedia> media; // as the queue lists them
    std::string default_media;     // the name of the one loaded or chosen; may be empty
    std::string problem;           // why the queue could not be read; empty when it was
    bool stopped = false;          // the server holds its jobs (cupsenable starts it)
    bool rejecting = false;        // the server refuses jobs for it (cupsaccept)
    // The range of sizes of its own that the queue takes besides those
    // listed (a PPD's custom page size); none when the widths are 0.
    double custom_min_width = 0, custom_max_width = 0;
    double custom_min_length = 0, custom_max_length = 0;
};

// Within a millimetre: the driver's sizes are rounded to whole points.
constexpr double media_slack = points_per_mm;

// The queue's media for a page of width x height: the same size, or the
// same size turned (a label fed portrait: the server's filters turn the
// page onto it). The same size the page's way round first, then the
// nearest. A continuous roll (height 0) takes the size whose width is the
// roll's.
struct MediaMatch {
    const QueueMedia* media = nullptr;
    bool turned = false; // the paper is the page turned a quarter
};
MediaMatch match_media(const Queue& queue, double width, double height);

// Whether the queue takes a size of its own of width x height, as given.
bool takes_custom_size(const Queue& queue, double width, double height);

// The queue's default media, if it lists it.
const QueueMedia* default_media(const Queue& queue);

// The widest a printer prints across its feed: the widest of its sizes'
// printable areas, and no wider than the sizes of its own it takes.
double head_width(const Queue& queue);

// Whether what the size asks the printer to print across (its printable
// width) is wider than the head: the driver would cut it off.
bool wider_than_head(const Queue& queue, const QueueMedia& media);

// A roll printer's queue: it lists no sheet of paper (A5 or larger), as a
// label printer's driver lists only its labels and rolls.
bool is_roll_queue(const Queue& queue);

// The queue's size for a stock's page on a roll printer: of the page's
// kind (a continuous roll's only on a roll as wide, a label's only on a
// cut size of its figures, either way round), no wider than the head;
// the size loaded first, then one whose words name the stock's part, then
// the nearest.
MediaMatch media_for_stock(const Queue& queue, const Stock& stock);

// A continuous roll of the queue's as wide as one side of a label's page
// (width x height), on which a size of the queue's own can be cut to the
// other; the one loaded first. Null when it has none or takes no sizes of
// its own that long.
const QueueMedia* roll_for_label(const Queue& queue, double width, double height);

// The stock a size is: one of stocks (a roll's labels or a continuous
// roll, not a sheet) of the size and the size's kind, first one whose part
// the driver's words name, then one of the printer's own make (model),
// then a built-in one, then the nearest; never one of another part where the words name a
// part. Null when none is.
const Stock* stock_for_media(const QueueMedia& media, const std::string& model,
                             const std::vector<const Stock*>& stocks);

// A media size for messages: "w79h252 (27.9 x 88.9 mm, 30252 Address)".
std::string media_text(const QueueMedia& media);

// The stock's page as the printer takes it: the sheet, or the label; a
// continuous roll's height is 0.
struct StockPage {
    double width = 0, height = 0;
};
StockPage stock_page(const Stock& stock);

// The names of the stocks whose page the media fits.
std::vector<std::string> stocks_for_media(const QueueMedia& media,
                                          const std::vector<const Stock*>& stocks);

// Why a stock's page cannot go to the queue: the sizes it has and the
// stocks that fit them, in one line.
std::string missing_media_text(const Queue& queue, const Stock& stock, StockPage page,
                               const std::vector<const Stock*>& stocks);

// What of the text falls in the media's unprintable margins, one line
// naming the edge, how far and the offset that moves it in; empty when
// all of it is printable. page_width and page_height are the PDF page's.
std::string unprintable_text(const QueueMedia& media, bool turned, const TextBox& text,
                             double page_width, double page_height);
