// A job on a print queue: the stock a roll printer has loaded, the media
// the job is sent on (the queue's own size for the page, checked against
// its unprintable margins), and the lp jobs that send it.
#pragma once

#include <string>
#include <vector>

#include "qlprint/diagnostics.h"
#include "qlprint/layout/layout.h"
#include "qlprint/print/queue_media.h"
#include "qlprint/render/render.h"
#include "qlprint/settings/options.h"
#include "qlprint/settings/settings.h"
#include "qlprint/stock/database.h"

// Every stock a queue's media is matched against: the built-in, the
// user's own, then the database's (none when it is null).
std::vector<const Stock*> known_stocks(const std::vector<Stock>& own, const Database* database);

// The stock a roll printer's loaded size is: the one of stocks it is
// (stock_for_media), else one made of the size, a narrow roll's label as
// long as length (media_stock).
Stock stock_loaded(const Queue& queue, const QueueMedia& loaded, double length,
                   const std::vector<const Stock*>& stocks);

// With no stock chosen anywhere (settings' stock is the default), a roll
// printer prints on the size it has loaded, its stock_loaded among every
// stock known, a narrow roll's label as long as the options' +pw:
// settings made anew from the options' own with it as the weakest choice,
// said in a notice.
void take_loaded_roll(const Queue& queue, const Options& options, Settings& settings,
                      const SettingsEnvironment& environment, Reports& reports);

// When the job does not fit the size a roll printer has loaded: the
// least of the queue's sizes of its kind that the labels fit (as a stock
// made of each), said for the failure.
std::string least_fitting(const Queue& queue, const Job& job, const Options& options,
                          const RenderChoice& choice, const Settings& settings);

// Why nothing can go to the queue, or empty: it could not be read, or it
// refuses jobs. A queue that holds them (stopped) takes the job, with a
// notice saying how it starts.
std::string queue_refusal(const Queue& queue, Reports& reports);

// The media the queue is told: its own size for the page, else (a queue
// that lists none, or takes sizes of its own) the page's size by name.
// problem says, naming what the queue has, that it has no such size.
//
// A continuous roll's labels are each as long as their lines, and a job
// has one media: where the queue takes sizes of its own, each run of
// labels of one length is a job of its own on a size of that length
// (the PDF's pages first to last), so the printer cuts every label where
// it ends. Most jobs are one run: a job's labels of as many lines are as
// long.
struct MediaRun {
    std::string name;
    int first = 0, last = 0; // the PDF's pages, from 1
};
struct MediaChoice {
    std::string name;
    std::vector<MediaRun> runs; // several jobs in place of one
    std::string problem;
};
MediaChoice choose_media(const Queue& queue, const PageSize& page, const Settings& settings,
                         const Rendered& rendered, const SettingsEnvironment& environment,
                         Reports& reports);

// Sends the PDF as the choice says: one lp job, or one a run of labels of
// a length. Empty when every job was taken, else what went wrong and,
// where some were, which labels were sent.
std::string send_jobs(const std::string& destination, const MediaChoice& media,
                      const std::string& pdf_path);
