// The calibration page of template sheets whose labels are too small for
// text: it draws only outlines, so it draws them; a job on them is still
// refused.
#include <gtest/gtest.h>

#include "qlprint/length.h"
#include "tests/qlprint/qlprint_helpers.h"
#include "tests/qlprint/system_templates.h"

namespace {

constexpr double mm = points_per_mm, in = points_per_inch;

// Labels too small for an address: the calibration page draws them; a
// job on them is still refused, saying why.
TEST(QlprintCalibrateSheets, LabelsWithoutRoomForText) {
    if (!have_system_templates()) GTEST_SKIP() << system_templates << " is not installed";
    const struct {
        const char* name;
        const char* page_size;
        double x, y, width, height; // the first cell, as the XML has it
        const char* why;
    } cases[] = {
        {"Hisago OP2505", "283.465 x 419.528 pts", 12 * mm, 15 * mm, 16 * mm, 3 * mm,
         "no room inside qlprint's margins"},
        {"Online Labels OL9985 (medium)", "612 x 792 pts (letter)", 0.525 * in, 0.62 * in,
         4.6406 * in, 4.6406 * in, "no room for text inside its margin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const RunResult run = run_calibration(dir, c.name);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(pdf_info(dir.file("cal.pdf")).page_size, c.page_size);
        const Picture picture = rendered(dir, "cal.pdf");
        // The outline at the middle of the cell's top and left edges.
        EXPECT_LT(picture.darkest_near(c.x + c.width / 2, c.y), 200);
        EXPECT_LT(picture.darkest_near(c.x, c.y + c.height / 2), 200);

        write_file(dir.file("name.fil"), label_job({{"Ann"}}));
        const RunResult job =
            run_qlprint_binary({"name.fil", "+st", c.name}, dir.path, "", system_data);
        EXPECT_EQ(job.status, 2);
        EXPECT_NE(job.err.find("which qlprint cannot print"), std::string::npos) << job.err;
        EXPECT_NE(job.err.find(c.why), std::string::npos) << job.err;
        EXPECT_FALSE(file_exists(dir.file("labels.pdf")));
    }
}

} // namespace
