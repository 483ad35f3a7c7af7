#pragma once
// Picture files made by hand, for the decoder's hostile cases: what their
// headers say differs from what a reader would hold.

#include <QByteArray>
#include <QSize>

namespace testing_support {

// A baseline JPEG of size pixels, three components at full resolution, all
// grey: each 8 x 8 block codes in two bits, so the file stays a few
// megabytes at 16384 x 16384. interleaved: one scan holds the three
// components; otherwise each has a scan of its own, one after another.
QByteArray greyBaselineJpeg(QSize size, bool interleaved);

// The same with components (3: YCbCr, 4: CMYK) laid out in scans: all in
// one, one scan each, or a progressive frame of one scan of the DC
// coefficients of all (its decoder keeps every coefficient to the end).
enum class JpegLayout { Interleaved, ScanPerComponent, ProgressiveDcOnly };
QByteArray greyJpeg(QSize size, int components, JpegLayout layout);

// An icon file whose directory names one picture of declaredSide pixels
// square (256 at most) that is the PNG png, whatever size it holds.
QByteArray iconHoldingPng(const QByteArray& png, int declaredSide = 256);

}  // namespace testing_support
