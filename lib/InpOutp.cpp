/*
 * Moves an engraving between its binary form, plain records and the live TEngrave and TFilm model.
 * Reading goes through WalkRecords, which pulls bytes from a RecordReader, checks circle indexes
 * and pushes the values into a consumer: ModelBuilder makes the model, RecordCollector fills an
 * EngravingRecords. BuildEngraving drives the same ModelBuilder from records in memory, so it must
 * make the calls in the order WalkRecords does. Building from records and writing them both run
 * ValidateEngravingRecords first, because the later steps index and narrow without checks of their
 * own.
 */
#include "lib/InpOutp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <istream>
#include <ostream>

namespace engraving {

namespace {

// Low byte first, whatever the host's byte order: bytes 34 12 (hex) give 0x1234.
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Each byte is widened to unsigned before it is shifted; a plain unsigned char would become a
// signed int, and a top byte of 0x80 or more shifted by 24 would not fit in it.
std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Takes over the bit pattern instead of converting the number, so negative zero and infinities
// come through as stored.
float F32(const unsigned char* p) { return std::bit_cast<float>(U32(p)); }

void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

// Emits the low byte first, the mirror of U32: 0x11223344 goes out as 44 33 22 11.
void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((v >> shift) & 0xFF));
}

void PutF32(std::string& out, float v) { PutU32(out, std::bit_cast<std::uint32_t>(v)); }

// Reads whole records from the stream through a buffer of its own, and reports a short read
// as the place where the file ends. The buffer is filled only with bytes that the counts read
// so far say belong to records (Plan), so the stream is never read past the last record.
// The record's description is built only for a message.
class RecordReader {
 public:
  // Both the stream and the name are kept as references, so they must outlive the reader.
  RecordReader(std::istream& stream, const std::string& name) : Stream_(stream), Name_(name) {}

  // Announces that the next bytes bytes of the file are records about to be read.
  void Plan(std::size_t bytes) { Planned_ += bytes; }

  // Returns a pointer into Buffer_, not a copy. It holds only until the next Read, which may
  // refill and move the bytes, so callers decode a record before asking for another. The size must
  // not exceed the buffer.
  template <class Describe>
  const unsigned char* Read(std::size_t size, Describe describe) {
    if (End_ - Next_ < size) Refill(size);
    // Still short after a refill means the stream has ended or failed. The position counts the
    // leftover bytes too: with 8 bytes consumed and 7 of a 12-byte circle present, the message
    // says byte 15.
    if (End_ - Next_ < size)
      throw EngravingFileError(Name_ + ": file ends at byte " +
                               std::to_string(Consumed_ + (End_ - Next_)) + " inside " +
                               describe());
    const unsigned char* record = Buffer_.data() + Next_;
    Next_ += size;
    Consumed_ += size;
    // Stops at zero, because an unsigned subtraction would wrap to a huge plan and let Refill read
    // past the records.
    Planned_ = Planned_ > size ? Planned_ - size : 0;
    return record;
  }

  [[noreturn]] void BadIndex(const std::string& record, std::uint16_t index, std::size_t count) {
    throw EngravingFileError(Name_ + ": " + record + " names circle " + std::to_string(index) +
                             ", but the file has " + std::to_string(count) +
                             (count == 1 ? " circle" : " circles"));
  }

 private:
  // Keeps the unread tail and tops the buffer up with at least size bytes where the file has
  // them, and at most the planned bytes.
  void Refill(std::size_t size) {
    const std::size_t tail = End_ - Next_;
    // The tail may overlap its new place at the front, which memmove allows and memcpy does not.
    std::memmove(Buffer_.data(), Buffer_.data() + Next_, tail);
    Next_ = 0;
    End_ = tail;
    // Planned_ still includes the unread tail, hence the subtraction. Read calls this only when
    // the tail is shorter than size, so the result cannot wrap. With 100000 bytes planned and a
    // tail of 4, the 65536-byte buffer limits the request to 65532.
    const std::size_t want = std::min(Buffer_.size(), std::max(size, Planned_)) - tail;
    if (want > 0 && Stream_.good()) {
      Stream_.read(reinterpret_cast<char*>(Buffer_.data() + End_), std::streamsize(want));
      // A short read sets the stream's fail state, but gcount still tells how many bytes arrived,
      // and these remain usable. The good() test then keeps later refills from reading again.
      End_ += std::size_t(Stream_.gcount());
    }
  }

  std::istream& Stream_;
  const std::string& Name_;
  std::size_t Consumed_ = 0;  // bytes handed out as records
  std::size_t Planned_ = 0;   // bytes known to be records and not yet handed out
  // The unread bytes are those of Buffer_ from Next_ up to, but not including, End_.
  std::size_t Next_ = 0, End_ = 0;
  // Large enough that refills are rare, far larger than the largest record (16 bytes).
  std::vector<unsigned char> Buffer_ = std::vector<unsigned char>(1 << 16);
};

// Turns a zero-based index into a one-based label: i = 0 and n = 5 give "circle record 1 of 5".
std::string Ordinal(const char* what, std::size_t i, std::size_t n) {
  return std::string(what) + " " + std::to_string(i + 1) + " of " + std::to_string(n);
}

// The counts in file order: circles, 2-disc curves, 3-disc curves and key frames.
struct Header {
  std::size_t NC, N2, N3, F;
};

// Plans in two steps, since the sizes of the later sections are known only from the counts. The
// second plan ends at the first key frame's header: how many changes follow is not known until
// that header is read.
Header ReadHeader(RecordReader& in) {
  in.Plan(HeaderBytes);
  const unsigned char* h = in.Read(HeaderBytes, [] { return std::string("the header"); });
  const Header header{U16(h), U16(h + 2), U16(h + 4), U16(h + 6)};
  in.Plan(header.NC * CircleRecordBytes + header.N2 * Curve2RecordBytes +
          header.N3 * Curve3RecordBytes + (header.F > 0 ? FrameHeaderBytes : 0));
  return header;
}

// The curve records of both kinds are numbered together, in file order.
std::string CurveName(std::size_t i, const Header& h) {
  return Ordinal("fat-curve record", i, h.N2 + h.N3);
}

std::string FrameHeaderName(std::size_t f, const Header& h) {
  return "the header of " + Ordinal("key frame", f, h.F);
}

std::string ChangeName(std::size_t k, std::size_t K, std::size_t f, const Header& h) {
  return Ordinal("change record", k, K) + " of " + Ordinal("key frame", f, h.F);
}

// Reads every record in file order, checking that it is complete and that its circle indexes
// lie in the pool, and hands it to the consumer as soon as it is read:
//   Header(header), Circle(x, y, r), Curve(color, indexes, count), Frames() once before the
//   first key frame (only when there are some), and per key frame Frame(steps, changes) after
//   its header, Change(circle, x, y, r) for each change, FrameEnd(steps).
template <class Consumer>
void WalkRecords(std::istream& Stream, const std::string& SourceName, Consumer& consumer) {
  RecordReader in(Stream, SourceName);
  const Header h = ReadHeader(in);
  consumer.Header(h);
  for (std::size_t i = 0; i < h.NC; ++i) {
    const unsigned char* r =
        in.Read(CircleRecordBytes, [&] { return Ordinal("circle record", i, h.NC); });
    consumer.Circle(F32(r), F32(r + 4), F32(r + 8));
  }
  for (std::size_t i = 0; i < h.N2 + h.N3; ++i) {
    // The record carries no disc count; its position decides. With N2 = 2 and N3 = 1, records 0
    // and 1 have two discs and record 2 has three.
    const std::size_t discs = i < h.N2 ? 2 : 3;
    const unsigned char* r = in.Read(discs == 2 ? Curve2RecordBytes : Curve3RecordBytes,
                                     [&] { return CurveName(i, h); });
    std::uint16_t indexes[3];
    for (std::size_t d = 0; d < discs; ++d) {
      // The indexes follow the 4-byte color, at offsets 4, 6 and, for three discs, 8.
      indexes[d] = U16(r + 4 + 2 * d);
      // Must come before the consumer call, as ModelBuilder uses the index to subscript
      // CircleIndex directly.
      if (indexes[d] >= h.NC) in.BadIndex(CurveName(i, h), indexes[d], h.NC);
    }
    consumer.Curve(U32(r), indexes, discs);
  }
  if (h.F == 0) return;
  consumer.Frames();
  for (std::size_t f = 0; f < h.F; ++f) {
    const unsigned char* fh = in.Read(FrameHeaderBytes, [&] { return FrameHeaderName(f, h); });
    const std::size_t K = U16(fh);
    const std::uint16_t steps = U16(fh + 2);
    // Extends the plan by this frame's changes and the next frame's header, if there is one, so
    // that a refill can run across the frame boundary but not beyond what is known.
    in.Plan(K * ChangeRecordBytes + (f + 1 < h.F ? FrameHeaderBytes : 0));
    consumer.Frame(steps, K);
    for (std::size_t k = 0; k < K; ++k) {
      const unsigned char* r = in.Read(ChangeRecordBytes, [&] { return ChangeName(k, K, f, h); });
      const std::uint16_t index = U16(r);
      if (index >= h.NC) in.BadIndex(ChangeName(k, K, f, h), index, h.NC);
      // The reals start at offset 4; bytes 2 and 3 are skipped, and the writer fills them with
      // zero.
      consumer.Change(index, F32(r + 4), F32(r + 8), F32(r + 12));
    }
    consumer.FrameEnd(steps);
  }
}

// Builds the model while the records are read, so that an error leaves the engraving built so
// far in its slot.
struct ModelBuilder {
  TEngrave* Engraving;
  std::unique_ptr<TFilm>& Film;
  // Maps a circle's position in the file to its object, so circles must be added in file order and
  // before any curve or change that names them.
  std::vector<TCircle*> CircleIndex;

  // The word struct is needed because this method's name hides the type Header inside the class.
  void Header(const struct Header& h) { CircleIndex.reserve(h.NC); }
  void Circle(float x, float y, float r) {
    auto* c = new TCircle();
    c->X = x;
    c->Y = y;
    c->R = r;
    c->Precede(&Engraving->Circles);
    CircleIndex.push_back(c);
  }
  void Curve(std::uint32_t color, const std::uint16_t* indexes, std::size_t count) {
    auto* curve = new TFatCurve();
    curve->Color = color;
    curve->Precede(&Engraving->Curves);
    for (std::size_t d = 0; d < count; ++d) curve->AddDisc(new TDisc(CircleIndex[indexes[d]]));
  }
  // Runs after the circles and curves are in place and before any Change overwrites a circle, so
  // the initial frame is set from the starting values. Without key frames it is not called and
  // Film stays null.
  void Frames() {
    Film = std::make_unique<TFilm>(Engraving);
    Film->SetInitialFrame();
  }
  void Frame(std::uint16_t, std::size_t) {}
  // Values are absolute, not offsets, and go straight into the shared circle. If a frame names one
  // circle twice, the later change wins.
  void Change(std::uint16_t circle, float x, float y, float r) {
    TCircle* c = CircleIndex[circle];
    c->X = x;
    c->Y = y;
    c->R = r;
  }
  // Called after the frame's changes have been written into the circles; the key frame is created,
  // given its steps and then added, in that order.
  void FrameEnd(std::uint16_t steps) {
    Film->NewKeyFrame();
    SetKeyFrameInfo("Cadr", steps);
    Film->AddKeyFrame();
  }
};

// Collects the records as they stand.
struct RecordCollector {
  EngravingRecords Records;

  // The counts come from 16-bit fields, so a header can reserve at most 65535 circles or frames
  // and 131070 curves, however short the file is.
  void Header(const struct Header& h) {
    Records.Circles.reserve(h.NC);
    Records.Curves.reserve(h.N2 + h.N3);
    Records.Frames.reserve(h.F);
  }
  void Circle(float x, float y, float r) { Records.Circles.push_back({x, y, r}); }
  void Curve(std::uint32_t color, const std::uint16_t* indexes, std::size_t count) {
    Records.Curves.push_back({color, std::vector<std::uint16_t>(indexes, indexes + count)});
  }
  void Frames() {}
  // Change appends to the last frame, so this must come before that frame's changes.
  void Frame(std::uint16_t steps, std::size_t changes) {
    Records.Frames.push_back({steps, {}});
    Records.Frames.back().Changes.reserve(changes);
  }
  void Change(std::uint16_t circle, float x, float y, float r) {
    Records.Frames.back().Changes.push_back({circle, x, y, r});
  }
  void FrameEnd(std::uint16_t) {}
};

}  // namespace

void LoadEngraving(std::istream& Stream, std::unique_ptr<TEngrave>& Engraving,
                   std::unique_ptr<TFilm>& Film, const std::string& SourceName) {
  Engraving = std::make_unique<TEngrave>();
  Film.reset();
  ModelBuilder builder{Engraving.get(), Film, {}};
  WalkRecords(Stream, SourceName, builder);
}

// Both slots are emptied before validation, so rejected records leave them null, whereas
// LoadEngraving can leave a partly built engraving behind.
void BuildEngraving(const EngravingRecords& Records, std::unique_ptr<TEngrave>& Engraving,
                    std::unique_ptr<TFilm>& Film, const std::string& SourceName) {
  Engraving.reset();
  Film.reset();
  ValidateEngravingRecords(Records, SourceName);
  Engraving = std::make_unique<TEngrave>();
  ModelBuilder builder{Engraving.get(), Film, {}};
  std::size_t n2 = 0;
  for (const CurveRecord& c : Records.Curves) n2 += c.Discs.size() == 2;
  // The remainder is the number of 3-disc curves only because validation has ruled out other
  // sizes.
  builder.Header({Records.Circles.size(), n2, Records.Curves.size() - n2, Records.Frames.size()});
  for (const CircleRecord& c : Records.Circles) builder.Circle(c.X, c.Y, c.R);
  for (const CurveRecord& c : Records.Curves)
    builder.Curve(c.Color, c.Discs.data(), c.Discs.size());
  if (Records.Frames.empty()) return;
  builder.Frames();
  for (const FrameRecord& f : Records.Frames) {
    builder.Frame(f.Steps, f.Changes.size());
    for (const ChangeRecord& c : f.Changes) builder.Change(c.Circle, c.X, c.Y, c.R);
    builder.FrameEnd(f.Steps);
  }
}

// Counts any curve without exactly two discs as a 3-disc one, so the result is meaningful for
// valid records. In the layout written below, two circles and one 2-disc curve take 8 + 24 + 8 =
// 40 bytes.
std::size_t RecordsSize(const EngravingRecords& Records) {
  std::size_t size = HeaderBytes + CircleRecordBytes * Records.Circles.size();
  for (const CurveRecord& c : Records.Curves)
    size += c.Discs.size() == 2 ? Curve2RecordBytes : Curve3RecordBytes;
  for (const FrameRecord& f : Records.Frames)
    size += FrameHeaderBytes + ChangeRecordBytes * f.Changes.size();
  return size;
}

EngravingRecords ReadEngravingRecords(std::istream& Stream, const std::string& SourceName) {
  RecordCollector collector;
  WalkRecords(Stream, SourceName, collector);
  // A member of a local is not moved implicitly on return; without std::move the vectors would be
  // copied.
  return std::move(collector.Records);
}

void ValidateEngravingRecords(const EngravingRecords& Records, const std::string& SourceName) {
  // Throws every time, so the code after a failed check does not run and the first problem found
  // is the one reported.
  auto fail = [&](const std::string& what) { throw EngravingFileError(SourceName + ": " + what); };
  const std::size_t NC = Records.Circles.size();
  const std::string most = "; the format holds at most " + std::to_string(MaxRecordCount);
  if (NC > MaxRecordCount) fail(std::to_string(NC) + " circles" + most);
  std::size_t n2 = 0, n3 = 0;
  for (std::size_t i = 0; i < Records.Curves.size(); ++i) {
    const CurveRecord& c = Records.Curves[i];
    const std::string name = Ordinal("curve", i, Records.Curves.size());
    if (c.Discs.size() == 2) {
      // One 3-disc curve seen is enough to bar further 2-disc ones: sizes 2, 3, 2 fail at "curve 3
      // of 3".
      if (n3 > 0)
        fail(name +
             " has 2 discs but follows a curve of 3; the format stores every 2-disc "
             "curve before every 3-disc curve");
      ++n2;
    } else if (c.Discs.size() == 3) {
      ++n3;
    } else {
      fail(name + " has " + std::to_string(c.Discs.size()) + " discs; a curve has 2 or 3");
    }
    // With no circles at all, any index fails here.
    for (std::uint16_t index : c.Discs)
      if (index >= NC)
        fail(name + " names circle " + std::to_string(index) + ", but there are " +
             std::to_string(NC) + " circles");
  }
  // The limit applies to each kind separately, since each has its own count in the header; the
  // total may exceed it. If both are over, the 2-disc count is reported.
  if (n2 > MaxRecordCount || n3 > MaxRecordCount)
    fail(std::to_string(n2 > MaxRecordCount ? n2 : n3) + " curves of " +
         (n2 > MaxRecordCount ? "2" : "3") + " discs" + most);
  if (Records.Frames.size() > MaxRecordCount)
    fail(std::to_string(Records.Frames.size()) + " key frames" + most);
  for (std::size_t f = 0; f < Records.Frames.size(); ++f) {
    const FrameRecord& frame = Records.Frames[f];
    const std::string name = Ordinal("key frame", f, Records.Frames.size());
    if (frame.Changes.size() > MaxRecordCount)
      fail(name + " has " + std::to_string(frame.Changes.size()) + " changes" + most);
    for (std::size_t k = 0; k < frame.Changes.size(); ++k)
      if (frame.Changes[k].Circle >= NC)
        fail(Ordinal("change", k, frame.Changes.size()) + " of " + name + " names circle " +
             std::to_string(frame.Changes[k].Circle) + ", but there are " + std::to_string(NC) +
             " circles");
  }
}

void WriteEngravingRecords(std::ostream& Stream, const EngravingRecords& Records,
                           const std::string& SourceName) {
  // Comes before any output, so invalid records write nothing to the stream, and the counts are
  // known to be within the format's limit before they are narrowed to 16 bits below.
  ValidateEngravingRecords(Records, SourceName);
  std::string out;
  std::size_t n2 = 0;
  for (const CurveRecord& c : Records.Curves) n2 += c.Discs.size() == 2;
  PutU16(out, std::uint16_t(Records.Circles.size()));
  PutU16(out, std::uint16_t(n2));
  PutU16(out, std::uint16_t(Records.Curves.size() - n2));
  PutU16(out, std::uint16_t(Records.Frames.size()));
  for (const CircleRecord& c : Records.Circles) {
    PutF32(out, c.X);
    PutF32(out, c.Y);
    PutF32(out, c.R);
  }
  for (const CurveRecord& c : Records.Curves) {
    PutU32(out, c.Color);
    for (std::uint16_t index : c.Discs) PutU16(out, index);
    // Pads the 3-disc record from 10 to 12 bytes; the reader steps over these two without looking
    // at them.
    if (c.Discs.size() == 3) PutU16(out, 0);
  }
  for (const FrameRecord& f : Records.Frames) {
    PutU16(out, std::uint16_t(f.Changes.size()));
    PutU16(out, f.Steps);
    for (const ChangeRecord& c : f.Changes) {
      PutU16(out, c.Circle);
      // Filler that puts the reals at offset 4, where WalkRecords expects them.
      PutU16(out, 0);
      PutF32(out, c.X);
      PutF32(out, c.Y);
      PutF32(out, c.R);
    }
  }
  Stream.write(out.data(), std::streamsize(out.size()));
  if (!Stream) throw EngravingFileError(SourceName + ": cannot write the file");
}

}  // namespace engraving
