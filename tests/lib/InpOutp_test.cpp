/*
 * Checks the binary engraving format from both ends: byte strings put together record by record go
 * through the loader or the record reader, and records go through the writer or straight into a
 * model. The results are compared as linked circles, curves and frames, as bytes, or as exact
 * error messages. One small film holding each kind of record serves several tests, whose byte
 * offsets depend on its layout. Random records then check that building in memory and loading from
 * bytes give the same model.
 */
#include "lib/InpOutp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <sstream>

#include "tests/support/EnrBuilder.h"
#include "tests/support/RandomRecords.h"

namespace engraving::testing {
namespace {

// The film points to the engraving, so it is declared second: members are destroyed in reverse
// order, and the film goes first.
struct Loaded {
  std::unique_ptr<TEngrave> Engraving;
  std::unique_ptr<TFilm> Film;
};

Loaded Load(const std::string& bytes, const std::string& name = "test.enr") {
  std::istringstream in(bytes);
  Loaded l;
  LoadEngraving(in, l.Engraving, l.Film, name);
  return l;
}

// Lists the pool in file order, so a position in the vector is the index by which curve and change
// records name a circle. The pointers are borrowed and last only as long as the engraving.
std::vector<TCircle*> Circles(const TEngrave& e) {
  std::vector<TCircle*> v;
  for (TCircle* c = e.FirstCircle(); c != nullptr; c = TEngrave::NextCircle(c)) v.push_back(c);
  return v;
}

// Two circles, a 2-disc and a 3-disc curve, two key frames: every record kind once.
std::string SmallFilm() {
  // The reserved fields hold 0xBEEF and 0xFFFF rather than zeros, so a reader that took them for
  // data, or a writer that copied them, would show up. Changing any record here shifts the offsets
  // used in the truncation and round-trip tests.
  return EnrBuilder()
      .Header(2, 1, 1, 2)
      .Circle(1.5f, -2, 0.25f)
      .Circle(10, 20, 5)
      .Curve2(0x00FF00AA, 0, 1)
      .Curve3(0x123456, 1, 0, 1, 0xBEEF)
      .Frame(2, 3)
      .Change(0, 2, 3, 4)
      .Change(1, 5, 6, 7, 0xFFFF)
      .Frame(1, 9)
      .Change(0, -1, -2, 0.5f)
      .Bytes;
}

TEST(Loader, ZeroHeaderGivesEmptyEngravingWithoutFilm) {
  // The header is four 16-bit counts, so eight zero bytes announce no circles, curves or key
  // frames.
  Loaded l = Load(std::string(8, '\0'));
  ASSERT_NE(l.Engraving, nullptr);
  EXPECT_TRUE(l.Engraving->Circles.Empty());
  EXPECT_TRUE(l.Engraving->Curves.Empty());
  EXPECT_EQ(l.Film, nullptr);
}

TEST(Loader, CurveOnOneCircleTwiceSharesIt) {
  Loaded l =
      Load(EnrBuilder().Header(1, 1, 0, 0).Circle(1.5f, -2, 0.25f).Curve2(0xDEADBEEF, 0, 0).Bytes);
  // Both discs name circle 0, so the pool must hold one circle, not a copy for each disc. The
  // coordinates are exact in binary, which allows comparing the stored floats with EXPECT_EQ.
  auto pool = Circles(*l.Engraving);
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]->X, 1.5);
  EXPECT_EQ(pool[0]->Y, -2);
  EXPECT_EQ(pool[0]->R, 0.25);
  TFatCurve* c = l.Engraving->FirstCurve();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Degree, 1);
  EXPECT_EQ(c->Color, 0xDEADBEEFu);
  EXPECT_EQ(c->FirstDisc()->Circle, pool[0]);
  EXPECT_EQ(c->FirstDisc()->NextDisc()->Circle, pool[0]);
  EXPECT_EQ(c->NextCurve(), nullptr);
}

TEST(Loader, CurvesInFileOrderAndReservedBytesSkipped) {
  Loaded l = Load(SmallFilm());
  auto pool = Circles(*l.Engraving);
  TFatCurve* first = l.Engraving->FirstCurve();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Degree, 1);
  EXPECT_EQ(first->Color, 0x00FF00AAu);
  TFatCurve* second = first->NextCurve();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Degree, 2);
  EXPECT_EQ(second->Color, 0x123456u);
  // The discs must point to the pool's own circles in the record's order 1, 0, 1; equal
  // coordinates would not be enough, since moving a pool circle has to move the curve.
  const TDisc* d = second->FirstDisc();
  EXPECT_EQ(d->Circle, pool[1]);
  EXPECT_EQ(d->NextDisc()->Circle, pool[0]);
  EXPECT_EQ(d->NextDisc()->NextDisc()->Circle, pool[1]);
}

TEST(Loader, KeyFramesAccumulateChangesAndPoolEndsOnLastFrame) {
  Loaded l = Load(SmallFilm());
  ASSERT_NE(l.Film, nullptr);
  EXPECT_EQ(l.Film->Engraving, l.Engraving.get());
  struct Expect {
    double X0, Y0, R0, X1, Y1, R1;
  };
  auto check = [](const TFrame* f, Expect e) {
    const TWanderer* a = f->FirstWanderer();
    const TWanderer* b = a->NextWanderer();
    EXPECT_EQ(a->X, e.X0);
    EXPECT_EQ(a->Y, e.Y0);
    EXPECT_EQ(a->R, e.R0);
    EXPECT_EQ(b->X, e.X1);
    EXPECT_EQ(b->Y, e.Y1);
    EXPECT_EQ(b->R, e.R1);
    EXPECT_EQ(b->NextWanderer(), nullptr);
  };
  // The initial frame keeps the pool as the circle records gave it, although the loader goes on to
  // change the pool itself.
  check(l.Film->InitialFrame.get(), {1.5, -2, 0.25, 10, 20, 5});
  const TFrame* f1 = l.Film->FirstFrame();
  const TFrame* f2 = f1->NextFrame();
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(f2->NextFrame(), nullptr);
  check(f1, {2, 3, 4, 5, 6, 7});
  // Frame 2 changes circle 0 only, so circle 1 keeps 5, 6, 7 from frame 1 and does not fall back
  // to its record's 10, 20, 5.
  check(f2, {-1, -2, 0.5, 5, 6, 7});
  EXPECT_EQ(f1->Name, "Cadr");
  EXPECT_EQ(f1->Steps, 3);
  EXPECT_EQ(f2->Steps, 9);
  EXPECT_EQ(LastKeyFrame, f2);
  auto pool = Circles(*l.Engraving);
  EXPECT_EQ(pool[0]->X, -1);
  EXPECT_EQ(pool[1]->R, 7);
}

TEST(Loader, TrailingBytesAreNotRead) {
  Loaded l = Load(EnrBuilder().Header(1, 0, 0, 0).Circle(1, 2, 3).Bytes + "garbage");
  EXPECT_EQ(Circles(*l.Engraving).size(), 1u);
}

// Cutting the file at every byte inside its records gives an error naming the record; a read
// past the end never happens (the sanitizer run would see it), and the partly built engraving
// stays in its slot.
TEST(Loader, TruncationAtEveryOffsetNamesWhatWasCut) {
  const std::string full = SmallFilm();
  for (std::size_t size = 0; size < full.size(); ++size) {
    std::istringstream in(full.substr(0, size));
    std::unique_ptr<TEngrave> e;
    std::unique_ptr<TFilm> f;
    try {
      LoadEngraving(in, e, f, "Demo1.enr");
      ADD_FAILURE() << "no error for a file of " << size << " bytes";
    } catch (const EngravingFileError& err) {
      const std::string m = err.what();
      // Searching backwards from position 0 can match only at the start, so this checks the
      // prefix. The reported byte equals the cut size, even where the cut falls between two
      // records.
      EXPECT_EQ(m.rfind("Demo1.enr: file ends at byte " + std::to_string(size) + " inside ", 0), 0u)
          << m;
    }
    // Holds even for an empty file: the engraving is put in its slot before the header has been
    // read in full.
    EXPECT_NE(e, nullptr);
  }
}

TEST(Loader, TruncationMessagesNameTheRecord) {
  const std::string full = SmallFilm();
  // A cut exactly between records names the record that should come next: at size 8 the header is
  // complete, so circle 1 of 2 is reported. Curves are numbered through both kinds, which makes
  // the 3-disc curve number 2 of 2.
  struct Case {
    std::size_t Size;
    const char* Where;
  };
  // Offsets: header 8, circles 8..32, 2-disc curve 32..40, 3-disc 40..52, frame 1 52..88, frame
  // 2 88..108.
  const Case cases[] = {{3, "the header"},
                        {8, "circle record 1 of 2"},
                        {25, "circle record 2 of 2"},
                        {39, "fat-curve record 1 of 2"},
                        {45, "fat-curve record 2 of 2"},
                        {53, "the header of key frame 1 of 2"},
                        {60, "change record 1 of 2 of key frame 1 of 2"},
                        {87, "change record 2 of 2 of key frame 1 of 2"},
                        {100, "change record 1 of 1 of key frame 2 of 2"}};
  for (const Case& c : cases) {
    try {
      Load(full.substr(0, c.Size), "f.enr");
      ADD_FAILURE() << c.Size;
    } catch (const EngravingFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "f.enr: file ends at byte " + std::to_string(c.Size) + " inside " + c.Where);
    }
  }
}

TEST(Loader, CircleIndexBeyondPoolIsAnError) {
  struct Case {
    std::string Bytes;
    const char* Message;
  };
  // Indices count from 0, so the first bad one equals the number of circles: circle 2 in a pool of
  // two. With an empty pool even index 0 is refused. Change records get the same check as curves.
  const Case cases[] = {
      {EnrBuilder().Header(2, 1, 0, 0).Circle(0, 0, 1).Circle(1, 1, 1).Curve2(0, 0, 2).Bytes,
       "x.enr: fat-curve record 1 of 1 names circle 2, but the file has 2 circles"},
      {EnrBuilder().Header(1, 0, 1, 0).Circle(0, 0, 1).Curve3(0, 0, 0, 65535).Bytes,
       "x.enr: fat-curve record 1 of 1 names circle 65535, but the file has 1 circle"},
      {EnrBuilder().Header(0, 1, 0, 0).Curve2(0, 0, 0).Bytes,
       "x.enr: fat-curve record 1 of 1 names circle 0, but the file has 0 circles"},
      {EnrBuilder().Header(1, 0, 0, 1).Circle(0, 0, 1).Frame(1, 0).Change(7, 0, 0, 0).Bytes,
       "x.enr: change record 1 of 1 of key frame 1 of 1 names circle 7, but the file has 1 circle"},
  };
  for (const Case& c : cases) {
    try {
      Load(c.Bytes, "x.enr");
      ADD_FAILURE() << c.Message;
    } catch (const EngravingFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(Records, ReadWriteRoundTripZeroesReservedBytes) {
  const std::string bytes = SmallFilm();
  std::istringstream in(bytes);
  const EngravingRecords r = ReadEngravingRecords(in, "f.enr");
  ASSERT_EQ(r.Circles.size(), 2u);
  ASSERT_EQ(r.Curves.size(), 2u);
  ASSERT_EQ(r.Frames.size(), 2u);
  EXPECT_EQ(r.Frames[0].Changes[1].R, 7.0f);
  std::ostringstream out;
  WriteEngravingRecords(out, r, "f.enr");
  std::string expected = bytes;
  // The 3-disc curve starts at byte 40 with 4 bytes of color and three 2-byte indices, which puts
  // its reserved pair at 50. Frame 1 starts at 52 with a 4-byte header; its second 16-byte change
  // starts at 72, and the reserved pair follows the index at 74. All other bytes must come back
  // unchanged.
  expected[50] = expected[51] = 0;  // the 3-disc curve's reserved bytes
  expected[74] = expected[75] = 0;  // the second change record's reserved bytes
  EXPECT_EQ(out.str(), expected);
}

TEST(Records, ValidationRejectsWhatTheFormatCannotHold) {
  auto curve = [](std::vector<std::uint16_t> d) { return CurveRecord{0, std::move(d)}; };
  struct Case {
    EngravingRecords Records;
    const char* Fragment;
  };
  // The file stores 2-disc curves before 3-disc ones, each kind with its own count, so a curve of
  // 2 after a curve of 3 has no place in that order. A count is 16 bits wide, so 65535 circles is
  // the limit and 65536 must be refused.
  std::vector<Case> cases = {
      {{{{0, 0, 1}}, {curve({0, 0, 0}), curve({0, 0})}, {}}, "follows a curve of 3"},
      {{{{0, 0, 1}}, {curve({0})}, {}}, "has 1 discs"},
      {{{{0, 0, 1}}, {curve({0, 1})}, {}}, "names circle 1"},
      {{{{0, 0, 1}}, {}, {{0, {{3, 0, 0, 0}}}}}, "names circle 3"},
      {{std::vector<CircleRecord>(65536), {}, {}}, "65536 circles"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    try {
      WriteEngravingRecords(out, c.Records, "j.json");
      ADD_FAILURE() << c.Fragment;
    } catch (const EngravingFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Fragment), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("j.json: ", 0), 0u);
    }
    // Records are validated before the first byte goes out, so a refused set leaves no partial
    // file behind.
    EXPECT_TRUE(out.str().empty());
  }
}

}  // namespace
}  // namespace engraving::testing

namespace engraving::testing {
namespace {

// Tools that look for bytes after the last record rely on the stream being left right there.
TEST(Loader, StreamIsLeftRightAfterTheLastRecord) {
  // The last key frame has no changes, so the file ends with a bare frame header. A reader that
  // expects a change after it would eat into the tail.
  const std::string records = EnrBuilder()
                                  .Header(1, 1, 0, 2)
                                  .Circle(1, 2, 3)
                                  .Curve2(0, 0, 0)
                                  .Frame(1, 0)
                                  .Change(0, 4, 5, 6)
                                  .Frame(0, 0)
                                  .Bytes;
  for (int reader = 0; reader < 2; ++reader) {
    std::istringstream in(records + "tail");
    if (reader == 0) {
      std::unique_ptr<TEngrave> e;
      std::unique_ptr<TFilm> f;
      LoadEngraving(in, e, f, "t.enr");
    } else {
      ReadEngravingRecords(in, "t.enr");
    }
    // On a failed stream tellg gives -1, which turns into a huge size_t, so this also catches a
    // reader that ran into the end.
    EXPECT_EQ(std::size_t(in.tellg()), records.size());
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
  }
}

}  // namespace
}  // namespace engraving::testing

namespace engraving::testing {
namespace {

// The whole model as text, every real by its bits and every disc by its circle's pool index, so
// that two models built from the same records compare equal only when they are the same.
std::string Describe(const TEngrave& e, const TFilm* film) {
  std::ostringstream out;
  // Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, neither of which a comparison
  // of doubles would do.
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const std::vector<TCircle*> pool = Circles(e);
  for (const TCircle* c : pool)
    out << "c " << bits(c->X) << ' ' << bits(c->Y) << ' ' << bits(c->R) << '\n';
  for (const TFatCurve* k = e.FirstCurve(); k != nullptr; k = k->NextCurve()) {
    out << "k " << k->Color << ' ' << k->Degree;
    for (const TDisc* d = k->FirstDisc(); d != nullptr; d = d->NextDisc())
      out << ' ' << (std::find(pool.begin(), pool.end(), d->Circle) - pool.begin());
    out << '\n';
  }
  if (film == nullptr) return out.str();
  auto frame = [&](const TFrame* f) {
    out << "f " << f->Name << ' ' << f->Steps;
    for (const TWanderer* w = f->FirstWanderer(); w != nullptr; w = w->NextWanderer())
      out << ' ' << bits(w->X) << ',' << bits(w->Y) << ',' << bits(w->R);
    out << '\n';
  };
  frame(film->InitialFrame.get());
  for (const TFrame* f = film->FirstFrame(); f != nullptr; f = f->NextFrame()) frame(f);
  return out.str();
}

TEST(BuildEngraving, BuildsWhatTheLoaderBuildsFromTheSameRecords) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const EngravingRecords records = RandomRecords(seed);
    std::ostringstream bytes;
    WriteEngravingRecords(bytes, records, "random.enr");
    const Loaded loaded = Load(bytes.str());
    std::unique_ptr<TEngrave> built;
    std::unique_ptr<TFilm> film;
    BuildEngraving(records, built, film, "random");
    ASSERT_NE(built, nullptr);
    // Whether there is a film is compared first, because the text comparison below reads frames
    // only from a film that exists.
    ASSERT_EQ(film == nullptr, loaded.Film == nullptr) << "seed " << seed;
    ASSERT_EQ(Describe(*built, film.get()), Describe(*loaded.Engraving, loaded.Film.get()))
        << "seed " << seed;
    if (film != nullptr) {
      // The text from Describe leaves out the film's link to its engraving, so the link is checked
      // separately.
      EXPECT_EQ(film->Engraving, built.get());
    }
  }
}

TEST(BuildEngraving, InvalidRecordsLeaveBothSlotsEmpty) {
  EngravingRecords records;
  records.Circles.push_back({0, 0, 1});
  // Names circle 1 in a pool whose only index is 0.
  records.Curves.push_back({0, {0, 1}});
  // Both slots start out filled, so the null checks at the end show that a failed build clears old
  // contents and does not merely leave them alone. This differs from LoadEngraving, which keeps a
  // partly built engraving.
  std::unique_ptr<TEngrave> engraving = std::make_unique<TEngrave>();
  std::unique_ptr<TFilm> film = std::make_unique<TFilm>(engraving.get());
  try {
    BuildEngraving(records, engraving, film, "memory");
    ADD_FAILURE() << "no error";
  } catch (const EngravingFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("memory: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(film, nullptr);
  EXPECT_EQ(engraving, nullptr);
}

TEST(RecordsSize, CountsEveryRecordOfTheWrittenFile) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    const EngravingRecords records = RandomRecords(seed);
    std::ostringstream bytes;
    WriteEngravingRecords(bytes, records, "random.enr");
    // The size includes the header. For the small film above it would be 8 + 2 * 12 + 8 + 12 + 36
    // + 20 = 108 bytes.
    EXPECT_EQ(RecordsSize(records), bytes.str().size()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace engraving::testing
