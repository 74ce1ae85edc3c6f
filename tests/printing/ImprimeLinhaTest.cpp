/*
 * Checks ImprimeLinha against a RecordingCanvas. It looks at where each text lands in centimetres,
 * the font each call sets, and the boolean result that reports whether the canvas failed.
 */
#include "printing/ImprimeLinha.h"
#include "nf_layouts/RecordingCanvas.h"

#include <gtest/gtest.h>

using zalt::ImprimeLinha;
using zalt::testing::RecordingCanvas;

// The first call is shifted: 11.0 becomes 10.5 and 1.6 becomes 1.1. The trailing true in the
// second call keeps the coordinates as given. The fifth argument sets bold.
TEST(ImprimeLinha, ShiftsHalfACentimetreLeftAndUpUnlessToldNot) {
    RecordingCanvas canvas;
    EXPECT_TRUE(ImprimeLinha(canvas, QStringLiteral("DUPLICATA"), 11.0, 1.6, true, 12, QStringLiteral("Arial")));
    EXPECT_TRUE(ImprimeLinha(canvas, QStringLiteral("X"), 11.0, 1.6, false, 8, QStringLiteral("Courier New"), true));
    ASSERT_EQ(canvas.textos.size(), 2u);
    EXPECT_DOUBLE_EQ(canvas.textos[0].x, 10.5);
    EXPECT_DOUBLE_EQ(canvas.textos[0].y, 1.1);
    EXPECT_EQ(canvas.textos[0].fonte.name, QStringLiteral("Arial"));
    EXPECT_EQ(canvas.textos[0].fonte.sizePt, 12);
    EXPECT_TRUE(canvas.textos[0].fonte.bold);
    // Each call sets its own font: the second is neither bold nor Arial.
    EXPECT_DOUBLE_EQ(canvas.textos[1].x, 11.0);
    EXPECT_DOUBLE_EQ(canvas.textos[1].y, 1.6);
    EXPECT_EQ(canvas.textos[1].fonte.name, QStringLiteral("Courier New"));
    EXPECT_FALSE(canvas.textos[1].fonte.bold);
}

TEST(ImprimeLinha, SaysWhenTheCanvasFailed) {
    RecordingCanvas canvas;
    // With the failure set at 2, the first ImprimeLinha still returns true and the second returns
    // false.
    canvas.falhaNaChamada(2);
    EXPECT_TRUE(ImprimeLinha(canvas, QStringLiteral("a"), 1, 1, false, 8, QStringLiteral("Arial")));
    EXPECT_FALSE(ImprimeLinha(canvas, QStringLiteral("b"), 1, 1, false, 8, QStringLiteral("Arial")));
}
