/*
 * Holds the state and behaviour that X3D fields and events have in common: names, positions in the
 * file, shared defaults, writing, event sending and animation blending. Small values are packed
 * into tagged words, and seldom used state goes to a rare record made on first need. A value sent
 * to an exposed field in a scene goes to its in-event, whose linked receiver copies it into the
 * field, sends the out-event and reports the change to the scene. During blending, partial values
 * gather in the rare record until ApplyPartials mixes them with the reset value.
 */
#include "x3d/fields/X3DFields.h"

#include <pugixml.hpp>

#include <cstddef>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStreams.h"
#include "x3d/fields/X3DNodeMethods.h"

namespace tavrel {

// Looks up the kind of change from the field itself, so callers need to pass only the field.
void TX3DEventsEngineInterface::ChangedField(TX3DField* Field) { InternalChangedField(Field, Field->ChangeKind()); }

uint64_t TX3DNodeInterface::NextChangeCounterStart() {
  // Each thread takes a run of starting values at once, so making a node costs no locked
  // instruction; the runs of all threads never overlap.
  static std::atomic<uint64_t> NextRun{1};
  // A run is 4096 values: the first thread to ask takes 1 to 4096, the next 4097 to 8192. What a
  // thread leaves unused when it ends is not handed out again.
  constexpr uint64_t RunLength = 4096;
  thread_local uint64_t Next = 0, End = 0;
  if (Next == End) {
    // Relaxed order is enough, since the atomic addition alone makes the runs distinct and no
    // other data is published with it.
    Next = NextRun.fetch_add(RunLength, std::memory_order_relaxed);
    End = Next + RunLength;
  }
  // The low 32 bits stay zero, so neighbouring starts lie 2^32 apart: 1 gives 4294967296 and 2
  // gives 8589934592.
  return Next++ << 32;
}

// ---------------------------------------------------------------------------------------------
// Shared default values

namespace {
// Values kept for the program's life, each once, by a small index from 1 on (0: the table is
// full). Value I lies in Chunks[(I - 1) / ChunkSize] and is read without the lock: an index
// reaches another thread only through something that orders it after the value was stored.
// Values are told apart by TKeyOf's key of them (a view of the stored value's own bytes, or the
// value itself); each thread remembers its last answers, found without the lock (the same few
// values are asked for again and again).
template <class T, class TKeyOf, size_t Limit, size_t ChunkSize, size_t RecentCount>
class TInternTable {
  // An index has to fit uint16_t and stay below 0xFFFF, which X3DFieldClassIndex uses as a marker.
  // FChunks needs a whole number of chunks, and the mask in IndexOf works only when RecentCount is
  // a power of two.
  static_assert(Limit < 0xFFFF && Limit % ChunkSize == 0 && (RecentCount & (RecentCount - 1)) == 0);

 public:
  // Index must be one that IndexOf returned, and not 0, which would wrap to a huge position. With
  // chunks of 64, index 64 is the last value of chunk 0 and index 65 the first of chunk 1.
  const T& At(uint16_t Index) const {
    const size_t I = static_cast<size_t>(Index) - 1;
    return FChunks[I / ChunkSize].load(std::memory_order_acquire)[I % ChunkSize];
  }
  // Tries the thread's recent answers first, then the map under the lock, and stores the value
  // only if both miss. A full table still finds the values it already has and returns 0 for new
  // ones.
  uint16_t IndexOf(const T& Value) {
    const auto Key = TKeyOf()(Value);
    // These answers belong to the thread and the template instantiation, not to one table object,
    // so there must be just one table per instantiation. SharedDefaults and FieldClassTable keep
    // to that.
    thread_local uint16_t Recent[RecentCount] = {};
    const size_t Hash = std::hash<std::remove_const_t<decltype(Key)>>{}(Key);
    // Multiplying spreads the hash over the upper bits, and the shift brings some of them down to
    // the mask. Values falling on the same slot simply replace each other, which costs a trip
    // through the lock.
    uint16_t& Slot = Recent[(static_cast<uint64_t>(Hash) * 0x9E3779B97F4A7C15ull) >> 40 & (RecentCount - 1)];
    if (Slot && TKeyOf()(At(Slot)) == Key) return Slot;
    std::lock_guard<std::mutex> Guard(FLock);
    const auto It = FByKey.find(Key);
    if (It != FByKey.end()) return Slot = It->second;
    if (FCount >= Limit) return 0;
    std::atomic<T*>& Chunk = FChunks[FCount / ChunkSize];
    // The release store pairs with the acquire load in At, so a reader that sees the pointer also
    // sees the constructed elements. Chunks are never moved or resized, so references from At stay
    // valid.
    if (!Chunk.load(std::memory_order_relaxed)) Chunk.store(new T[ChunkSize](), std::memory_order_release);
    T& Kept = Chunk.load(std::memory_order_relaxed)[FCount % ChunkSize];
    Kept = Value;
    const auto Index = static_cast<uint16_t>(++FCount);
    // The key must be taken from Kept, not from Value: it may be a view of the bytes it was made
    // from, and the caller's value can be gone after the call.
    FByKey.emplace(TKeyOf()(Kept), Index);
    return Slot = Index;
  }

 private:
  std::mutex FLock;
  size_t FCount = 0;
  std::atomic<T*> FChunks[Limit / ChunkSize] = {};
  std::unordered_map<std::invoke_result_t<TKeyOf, const T&>, uint16_t> FByKey;
};

// At most this many defaults of one type are shared (the defaults of the node classes need a few
// dozen); any other default is a copy of its field's own.
constexpr size_t SharedDefaultsLimit = 4096;
// Longer strings are not shared.
constexpr size_t SharedDefaultStringLimit = 256;

// Compares values by their bytes, so a float 0.0 and -0.0 are kept apart, while a NaN matches a
// NaN with the same bits. This suits only types whose whole value lies in the object itself;
// strings are viewed through their characters instead.
struct TDefaultBytes {
  template <class T>
  std::string_view operator()(const T& Value) const {
    if constexpr (std::is_same_v<T, std::string>)
      return Value;
    else
      return std::string_view(reinterpret_cast<const char*>(&Value), sizeof(T));
  }
};

template <class T>
using TSharedDefaults = TInternTable<T, TDefaultBytes, SharedDefaultsLimit, 64, 8>;

template <class T>
TSharedDefaults<T>& SharedDefaults() {
  // Made on first use and never deleted, so references to shared defaults still hold while static
  // objects are destroyed at exit.
  static TSharedDefaults<T>* const Store = new TSharedDefaults<T>();
  return *Store;
}
}  // namespace

template <class T>
const T& internal::SharedDefaultAt(uint16_t Index) {
  return SharedDefaults<T>().At(Index);
}

// A result of 0 means that the value is not shared, being too long a string or new to a full
// table. It must not be passed to SharedDefaultAt.
template <class T>
uint16_t internal::SharedDefaultIndex(const T& Value) {
  if constexpr (std::is_same_v<T, std::string>)
    if (Value.size() > SharedDefaultStringLimit) return 0;
  return SharedDefaults<T>().IndexOf(Value);
}

// The template bodies are visible in this source file only, so each type needs its explicit
// instantiation here. A type left out of TAVREL_X3D_SHARED_DEFAULT_TYPES fails at link time in the
// files that use it.
#define TAVREL_X3D_SHARED_DEFAULT(T)                                   \
  template uint16_t internal::SharedDefaultIndex(const T&); \
  template const T& internal::SharedDefaultAt<T>(uint16_t);
TAVREL_X3D_SHARED_DEFAULT_TYPES(TAVREL_X3D_SHARED_DEFAULT)
#undef TAVREL_X3D_SHARED_DEFAULT

// ---------------------------------------------------------------------------------------------
// Reading state and writer

void TX3DReader::UnitConversion(const std::string& Category, const std::string& Name, double ConversionFactor) {
  (void)Name;
  // An older version only gets the warning; the factor is still taken over below.
  if (FVersion.Major < 3 || (FVersion.Major == 3 && FVersion.Minor < 3))
    LogWarning("X3D", "UNIT declaration found, but X3D version is < 3.3");
  if (Category == "angle")
    FAngleConversionFactor = ConversionFactor;
  else if (Category == "length")
    FLengthConversionFactor = ConversionFactor;
  else if (Category != "force" && Category != "mass")
    LogWarning("X3D", FormatWithDot("UNIT category \"%s\" unknown. Only the X3D base-unit categories (angle, force, "
                                    "length, mass) are allowed",
                                    Category));
}

namespace {
// std::to_chars ignores the locale, so the decimal separator is a point everywhere. General format
// with 15 digits drops trailing zeros (0.5 is written as "0.5"), and its longest result is far
// shorter than the buffer, so the error code needs no check.
void AppendFiniteFloat(std::string& Out, double Value) {
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value, std::chars_format::general, 15);
  Out.append(Buf, R.ptr);
}

// What is written for an infinity or a NaN: Largest (a number whose 15 digits read back to the
// largest finite value of the precision) with the infinity's sign, or 0.
[[gnu::noinline]] void AppendUnreadableFloat(std::string& Out, double Value, double Largest) {
  const double Written = std::isnan(Value) ? 0.0 : std::copysign(Largest, Value);
  std::string Text;
  AppendFiniteFloat(Text, Written);
  LogWarning("X3D", "Value " + FloatToStrGeneral(Value, 15) + " cannot be read back from a file: saved as " + Text);
  Out += Text;
}
}  // namespace

void X3DAppendFloat(std::string& Out, double Value) {
  // The limit is cut at 15 digits, not rounded: rounding the largest double would give
  // 1.79769313486232e308, which is out of range when read back.
  if (!std::isfinite(Value)) [[unlikely]]
    AppendUnreadableFloat(Out, Value, 1.79769313486231e308);
  else
    AppendFiniteFloat(Out, Value);
}

// The float is widened without loss and then written with 15 digits, so 0.1f comes out as
// 0.100000001490116, which reads back to the same float.
void X3DAppendFloat(std::string& Out, float Value) {
  if (!std::isfinite(Value)) [[unlikely]]
    AppendUnreadableFloat(Out, Value, static_cast<double>(std::numeric_limits<float>::max()));
  else
    AppendFiniteFloat(Out, static_cast<double>(Value));
}

std::string X3DFloatToStr(double Value) {
  std::string S;
  X3DAppendFloat(S, Value);
  return S;
}

std::string X3DFloatToStr(float Value) {
  std::string S;
  X3DAppendFloat(S, Value);
  return S;
}

TX3DWriter::TX3DWriter(TStream* Stream, const TX3DVersion& Version, TX3DEncoding Encoding)
    : FStream(Stream), FVersion(Version), FEncoding(Encoding) {}

TX3DWriter::~TX3DWriter() {
  // Text still in the buffer reaches the stream here at the latest, so the stream has to outlive
  // the writer. An exception leaving a destructor would end the program.
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report it; writers call Flush to see the error.
  }
}

// Numbers are formatted straight into FBuffer, and the stream sees them only once FlushSize bytes
// have gathered or Flush is called.
void TX3DWriter::WriteFloat(double Value) {
  X3DAppendFloat(FBuffer, Value);
  if (FBuffer.size() >= FlushSize) Flush();
}

void TX3DWriter::WriteFloat(float Value) {
  X3DAppendFloat(FBuffer, Value);
  if (FBuffer.size() >= FlushSize) Flush();
}

void TX3DWriter::WriteInteger(int64_t Value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char Buf[24];
  const auto R = std::to_chars(Buf, Buf + sizeof(Buf), Value);
  FBuffer.append(Buf, R.ptr);
  if (FBuffer.size() >= FlushSize) Flush();
}

void TX3DWriter::Flush() {
  if (FBuffer.empty()) return;
  try {
    FStream->WriteBuffer(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
  } catch (...) {
    // The buffer is emptied on failure too. Otherwise the destructor would call Flush again and
    // could write a second time what the stream had already taken in part. The unwritten text is
    // lost, and the caller learns of it from the exception.
    FBuffer.clear();
    throw;
  }
  FBuffer.clear();
}

// ---------------------------------------------------------------------------------------------
// File items

void TX3DFileItem::Assign(const TX3DFileItem& Source) {
  // Reached when an item's class has no Assign of its own; TX3DEvent, for one, replaces it.
  throw EConvertError(Format("Cannot assign a %s to a %s", Source.ClassName(), ClassName()));
}

namespace {
// PositionOnList values of items outside the 31 bits their word has (never in practice: a list
// that long would not fit in memory).
struct TLargeListPositions {
  // Guards Values, which all threads share. Entries are keyed by the item's address, so an entry
  // has to be removed before another item can take that address.
  std::mutex Lock;
  std::unordered_map<const TX3DFileItem*, int32_t> Values;
};
TLargeListPositions& LargeListPositions() {
  // Never deleted, so items destroyed during program exit can still remove their entries.
  static TLargeListPositions* Table = new TLargeListPositions();
  return *Table;
}
}  // namespace

// The low 32 bits of FItemWord hold the position shifted left by one: 5 is stored as 10 and -1 as
// 0xFFFFFFFE. The upper half belongs to other data and is kept. Items with FieldLayoutBit use
// their word differently and branch off first.
void TX3DFileItem::SetPositionOnList(int32_t Value) {
  if (FItemWord & FieldLayoutBit) {
    SetFieldLargePosition(true, Value);
    return;
  }
  const bool Was = static_cast<uint32_t>(FItemWord) == LargeListWord;
  if (Value >= -(1 << 30) + 1 && Value < (1 << 30)) {
    // The item had its position in the table and now fits the word again, so its entry must go or
    // it would stay behind under this address.
    if (Was) ForgetLargePositionOnList();
    FItemWord = (FItemWord & ~uint64_t{0xFFFFFFFFu}) | (static_cast<uint32_t>(Value) << 1);
    return;
  }
  TLargeListPositions& T = LargeListPositions();
  std::lock_guard<std::mutex> Guard(T.Lock);
  // The table gets the value before the word gets its marker, so if the insertion throws, the item
  // keeps its old position.
  T.Values[this] = Value;
  FItemWord = (FItemWord & ~uint64_t{0xFFFFFFFFu}) | LargeListWord;
}

int32_t TX3DFileItem::LargePositionOnList() const {
  TLargeListPositions& T = LargeListPositions();
  std::lock_guard<std::mutex> Guard(T.Lock);
  const auto It = T.Values.find(this);
  return It != T.Values.end() ? It->second : 0;
}

void TX3DFileItem::ForgetLargePositionOnList() noexcept {
  TLargeListPositions& T = LargeListPositions();
  std::lock_guard<std::mutex> Guard(T.Lock);
  T.Values.erase(this);
}

// A field or event has its list position in the top 16 bits of FParentWord. The value FieldLarge
// there is no position but says that the real one is in the rare record.
int32_t TX3DFileItem::FieldPositionOnList() const {
  const auto* Self = static_cast<const TX3DFieldOrEvent*>(this);
  const uint32_t P = static_cast<uint32_t>(static_cast<uint64_t>(Self->FParentWord) >> 48);
  return P != FieldLarge ? static_cast<int32_t>(P) : FieldLargePosition(true);
}

int32_t TX3DFileItem::FieldLargePosition(bool OnList) const {
  const TX3DFieldOrEvent::TRare* R = static_cast<const TX3DFieldOrEvent*>(this)->RareOrNull();
  // Without a rare record the defaults apply: 0 on the list and -1 in the parent.
  if (!R) return OnList ? 0 : -1;
  return OnList ? R->LargePositionOnList : R->LargePositionInParent;
}

// Stores a list position in the parent word where it fits, and otherwise in the rare record. A
// position in the parent that gets here goes to the rare record.
void TX3DFileItem::SetFieldLargePosition(bool OnList, int32_t Value) {
  auto* Self = static_cast<TX3DFieldOrEvent*>(this);
  if (OnList) {
    // The lower bits carry the parent and must survive. Position 3 becomes 3 shifted left by 48,
    // combined with them.
    const uint64_t Word = static_cast<uint64_t>(Self->FParentWord) & FieldLowMask;
    if (Value >= 0 && static_cast<uint32_t>(Value) < FieldLarge) {
      Self->FParentWord = static_cast<uintptr_t>(Word | (static_cast<uint64_t>(Value) << 48));
      return;
    }
    // The rare record is made before the marker is set, so a failed allocation cannot leave a
    // marker with nothing behind it. When the position later fits again, the old number stays in
    // the record but is no longer read.
    Self->Rare().LargePositionOnList = Value;
    Self->FParentWord = static_cast<uintptr_t>(Word | (uint64_t{FieldLarge} << 48));
  } else if (FItemWord & FieldOwnNameBit) {
    // With FieldOwnNameBit set, no marker is written to FItemWord. A position of -1 needs no
    // record, because FieldLargePosition already answers -1 when there is none.
    if (Value != -1 || Self->RareOrNull()) Self->Rare().LargePositionInParent = Value;
  } else {
    Self->Rare().LargePositionInParent = Value;
    FItemWord = (FItemWord & FieldLowMask) | (uint64_t{FieldLarge} << 48);
  }
}

void TX3DFileItemList::Add(TX3DFileItem* Item) {
  // Taken before the item is added, so the first item gets 0. The number is not updated by
  // sorting, which lets the sorts use it as the order of adding.
  Item->SetPositionOnList(Count());
  TX3DObjectList::Add(Item);
}

void TX3DFileItemList::SortPositionInParent() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const TX3DFileItem* A, const TX3DFileItem* B) {
    // Items with the same position in the parent, such as those left at -1, fall back to the order
    // in which they were added.
    if (A->PositionInParent() != B->PositionInParent()) return A->PositionInParent() < B->PositionInParent();
    return A->PositionOnList() < B->PositionOnList();
  });
}

// Items for which InOrder is true keep their order among themselves; the others are sorted by
// position and fitted in between. With kept items at 5 and 2 and others at 3 and 6, the result is
// 3, 5, 2, 6.
void TX3DFileItemList::SortPositionInParentKeepingOrder(bool (*InOrder)(const TX3DFileItem*), int32_t UnplacedAfter) {
  std::vector<TX3DFileItem*> Kept, Others;
  for (TX3DFileItem* Item : FItems) (InOrder(Item) ? Kept : Others).push_back(Item);
  auto Less = [](int32_t PositionA, int32_t ListA, int32_t PositionB, int32_t ListB) {
    return PositionA != PositionB ? PositionA < PositionB : ListA < ListB;
  };
  std::stable_sort(Others.begin(), Others.end(), [&](const TX3DFileItem* A, const TX3DFileItem* B) {
    return Less(A->PositionInParent(), A->PositionOnList(), B->PositionInParent(), B->PositionOnList());
  });
  // Each kept item goes after the others whose positions are below the largest position of the
  // kept items up to it.
  int32_t Reached = -1;
  // FItems can be overwritten in place, because Kept and Others together hold a copy of every
  // pointer and each is written back once.
  size_t O = 0, Out = 0;
  for (TX3DFileItem* Item : Kept) {
    // Reached never goes down. In the example the kept item at 2 still counts as 5, so an other at
    // 4 would have been placed before the kept item at 5. A kept item without a position counts as
    // UnplacedAfter.
    Reached = std::max(Reached, Item->PositionInParent() < 0 ? UnplacedAfter : Item->PositionInParent());
    const int32_t List = Item->PositionOnList();
    while (O < Others.size() && Less(Others[O]->PositionInParent(), Others[O]->PositionOnList(), Reached, List))
      FItems[Out++] = Others[O++];
    FItems[Out++] = Item;
  }
  while (O < Others.size()) FItems[Out++] = Others[O++];
}

void TX3DFileItemList::SaveToStream(TX3DWriter& Writer) {
  // Sorts the list itself and not a copy, so saving changes the order that later loops over the
  // list see.
  SortPositionInParent();
  for (TX3DFileItem* Item : FItems) Item->SaveToStream(Writer);
}

// ---------------------------------------------------------------------------------------------
// Fields and events: names

namespace {
// The range of names last given to StaticNames on this thread. While both ends are null, NameFor
// copies every name.
thread_local const std::string* GStaticNamesBegin = nullptr;
thread_local const std::string* GStaticNamesEnd = nullptr;
}  // namespace

// Announces an array of names that fields may point into without copying. The strings must outlive
// the fields made from them and must not move. Each call replaces the range before it, which
// matters only to names taken afterwards.
const std::string* internal::StaticNames(const std::string* Names, size_t Count) {
  GStaticNamesBegin = Names;
  GStaticNamesEnd = Names + Count;
  return Names;
}

uintptr_t TX3DFieldOrEvent::NameFor(const std::string& Name) {
  // std::less orders pointers into unrelated objects, which the built-in comparison does not
  // promise to do.
  const std::less<const std::string*> Less;
  if (!Less(&Name, GStaticNamesBegin) && Less(&Name, GStaticNamesEnd)) return reinterpret_cast<uintptr_t>(&Name);
  static_assert(alignof(std::string) > 1);
  // Bit 0 marks a string on the heap that belongs to this object. The alignment of std::string
  // leaves that bit free in the address.
  return reinterpret_cast<uintptr_t>(new std::string(Name)) | 1;
}

// The two low bits of the name word tell what it points to: bit 0 a string of this object's own,
// bit 1 a record of shared names, neither of them static text. Shared names are moved out first,
// so that only an own string is ever overwritten and static text never is.
void TX3DFieldOrEvent::SetX3DName(const std::string& Value) {
  OwnAlternativeNames();
  if (NameWord() & 1) {
    *reinterpret_cast<std::string*>(NameWord() & ~uintptr_t{3}) = Value;
  } else {
    SetNameWord(reinterpret_cast<uintptr_t>(new std::string(Value)) | 1);
  }
}

// Returns one lasting record for each distinct pair of name and alternatives, so the fields of
// many nodes hold a pointer instead of lists of strings. The thread's last answer is compared by
// content and spares the lock when the same field is set up for node after node.
const TX3DFieldOrEvent::TSharedNames* TX3DFieldOrEvent::SharedNames(const std::string& Name,
                                                                   const std::vector<std::string>& Alternatives) {
  // Fields of one node class get their alternative names one after another, node after node.
  struct TLast {
    const TSharedNames* Record = nullptr;
  };
  thread_local TLast Last;
  if (Last.Record && Last.Record->Name == Name && Last.Record->AlternativeNames == Alternatives) return Last.Record;
  static std::mutex Lock;
  static std::map<std::pair<std::string, std::vector<std::string>>, std::unique_ptr<TSharedNames>> Records;
  std::lock_guard<std::mutex> Guard(Lock);
  // The map owns each record through a pointer, so its address stays the same while other records
  // are added. No record is removed, which lets fields point to one without counting references.
  std::unique_ptr<TSharedNames>& R = Records[{Name, Alternatives}];
  if (!R) R = std::make_unique<TSharedNames>(TSharedNames{Name, Alternatives});
  return Last.Record = R.get();
}

// Turns shared alternative names into a copy of the object's own, which must happen before any of
// them is changed, since other fields read the same record. Does nothing if the names are not
// shared.
void TX3DFieldOrEvent::OwnAlternativeNames() {
  if (!(NameWord() & 2)) return;
  const TSharedNames* S = reinterpret_cast<const TSharedNames*>(NameWord() & ~uintptr_t{3});
  Rare().AlternativeNames = S->AlternativeNames;
  // The record lives as long as the program: its name is static text.
  SetNameWord(reinterpret_cast<uintptr_t>(&S->Name));
}

TX3DFieldOrEvent::TRare::~TRare() = default;

std::unique_ptr<TX3DFieldOrEvent::TRare> TX3DFieldOrEvent::MakeRare() const { return std::make_unique<TRare>(); }

// MakeRare decides the type of the record, and the field and event classes make larger ones for
// their own state. A call from the constructor of the base class would therefore make too small a
// record.
TX3DFieldOrEvent::TRare& TX3DFieldOrEvent::Rare() {
  if (!FRare) FRare = MakeRare();
  return *FRare;
}

// A negative version is ignored. Alternatives are stored at the index of their major version, with
// empty strings in the gaps: setting only version 2 gives a list of three whose first two are
// empty.
void TX3DFieldOrEvent::SetAlternativeName(const std::string& Name, int32_t Major) {
  if (Major < 0) return;
  if (!(NameWord() & 1) && !(FRare && !FRare->AlternativeNames.empty())) {
    // A name in static text: the names go into a shared record.
    std::vector<std::string> A = AlternativeNames();
    if (A.size() < static_cast<size_t>(Major) + 1) A.resize(static_cast<size_t>(Major) + 1);
    A[static_cast<size_t>(Major)] = Name;
    // SharedNames has copied the name into the record by the time the word is replaced. Setting
    // versions 1 and 2 in turn passes through two records, and the first stays available to other
    // fields.
    SetNameWord(reinterpret_cast<uintptr_t>(SharedNames(X3DName(), A)) | 2);
    return;
  }
  std::vector<std::string>& A = Rare().AlternativeNames;
  if (A.size() < static_cast<size_t>(Major) + 1) A.resize(static_cast<size_t>(Major) + 1);
  A[static_cast<size_t>(Major)] = Name;
}

// Empties the slot but keeps the length of the list, since the other names are found by their
// index. An empty slot means that the version uses the main name.
void TX3DFieldOrEvent::ClearAlternativeName(int32_t Major) {
  OwnAlternativeNames();
  if (FRare && Major >= 0 && static_cast<size_t>(Major) < FRare->AlternativeNames.size())
    FRare->AlternativeNames[static_cast<size_t>(Major)].clear();
}

bool TX3DFieldOrEvent::IsName(std::string_view Name) const {
  // Without this test an empty name would match unnamed fields and the empty slots of the
  // alternatives.
  if (Name.empty()) return false;
  if (Name == X3DName()) return true;
  for (const std::string& A : AlternativeNames())
    if (A == Name) return true;
  return false;
}

// Gives the alternative for that major version if there is one, otherwise the main name. A version
// beyond the end of the list is no error.
std::string TX3DFieldOrEvent::NameForVersion(int32_t Major) const {
  const std::vector<std::string>& A = AlternativeNames();
  if (Major >= 0 && static_cast<size_t>(Major) < A.size() && !A[static_cast<size_t>(Major)].empty())
    return A[static_cast<size_t>(Major)];
  return X3DName();
}

std::string TX3DFieldOrEvent::DescriptiveName() const {
  std::string Result;
  if (TX3DNodeInterface* Parent = ParentNode()) Result = Parent->DescriptiveName() + ".";
  Result += X3DName().empty() ? std::string("<not named field>") : X3DName();
  return Result;
}

std::string TX3DFieldOrEvent::IsClauseName(int32_t Index) const {
  if (!IsClauseNames())
    throw Exception(Format("IsClauseNames item index %d does not exist, because IsClauseNames is empty", Index));
  return IsClauseNames()->Strings(Index);
}

void TX3DFieldOrEvent::AddIsClauseName(const std::string& Name) {
  std::unique_ptr<TTavrelStringList>& L = Rare().IsClauseNames;
  if (!L) L = std::make_unique<TTavrelStringList>();
  L->Add(Name);
}

void TX3DFieldOrEvent::IsClauseNamesAssign(const TTavrelStringList* List) {
  // Null and an empty list both mean no IS clauses, and neither makes a rare record just to say
  // so.
  if (!List || List->Empty()) {
    if (FRare) FRare->IsClauseNames.reset();
    return;
  }
  // Assigning the list to itself has to stop here, because Clear would empty it before it is
  // copied.
  if (List == IsClauseNames()) return;
  std::unique_ptr<TTavrelStringList>& L = Rare().IsClauseNames;
  if (!L) L = std::make_unique<TTavrelStringList>();
  L->Clear();
  for (const std::string& S : *List) L->Add(S);
}

// On false the lexer has not moved, so the caller can go on to read a value. On true it stands
// after the name that follows IS.
bool TX3DFieldOrEvent::ParseIsClause(TX3DLexer& Lexer) {
  if (!Lexer.TokenIsKeyword(kwIS)) return false;
  Lexer.NextTokenAsName("name (for IS clause)");
  AddIsClauseName(Lexer.TokenX3DName());
  Lexer.NextToken();
  return true;
}

void TX3DFieldOrEvent::SaveIsClauses(TX3DWriter& Writer) {
  for (int32_t I = 0; I < IsClauseNamesCount(); ++I) {
    const std::string N = NameForVersion(Writer);
    if (!N.empty()) Writer.WriteIndent(X3DClassicName(N, Writer.Version()) + " ");
    Writer.Writeln("IS " + X3DClassicName(IsClauseNames()->Strings(I), Writer.Version()));
  }
}

void TX3DFieldOrEvent::AssignWithCopyState(const TX3DFieldOrEvent& Source, TX3DNodeDeepCopyState* CopyState) {
  (void)CopyState;
  Assign(Source);
}

// Copies names, IS clauses and the position in the parent, but not the parent or the position on
// the list.
void TX3DFieldOrEvent::AssignFieldOrEvent(const TX3DFieldOrEvent& Source) {
  if (this != &Source) {
    if (!(Source.NameWord() & 1)) {
      // Source refers to static text (or shares its names' record): so does this.
      FreeOwnName();
      // Takes over the pointer together with its tag, so the copy needs no allocation. The own
      // string had to be freed first, as its address is overwritten here.
      SetNameWord(Source.NameWord());
    } else {
      // SetX3DName may move this object's former shared names into its rare record; the next step
      // replaces or clears them, so they do not mix with those of Source.
      SetX3DName(Source.X3DName());
    }
    // Alternative names of its own: as many as Source has of its own.
    if (Source.FRare && !Source.FRare->AlternativeNames.empty())
      Rare().AlternativeNames = Source.FRare->AlternativeNames;
    else if (FRare)
      FRare->AlternativeNames.clear();
  }
  IsClauseNamesAssign(Source.IsClauseNames());
  SetPositionInParent(Source.PositionInParent());
}

// ---------------------------------------------------------------------------------------------
// Field classes

namespace internal {
TX3DEvent* MakePlainX3DEvent(const TX3DFieldClassInfo& Self, TX3DNodeInterface* ParentNode, const std::string& Name,
                             bool InEvent) {
  return new TX3DEvent(ParentNode, Name, &Self.EventFieldClass(), InEvent);
}
}  // namespace internal

// Gives nullptr for a class that has no creating function.
std::unique_ptr<TX3DField> TX3DFieldClassInfo::CreateWithoutDefault(TX3DNodeInterface* ParentNode, bool Exposed,
                                                                    const std::string& Name) const {
  if (!CreateWithoutDefaultFn) return nullptr;
  return std::unique_ptr<TX3DField>(CreateWithoutDefaultFn(ParentNode, Exposed, Name));
}

std::unique_ptr<TX3DEvent> TX3DFieldClassInfo::MakeEvent(TX3DNodeInterface* ParentNode, const std::string& Name,
                                                         bool InEvent) const {
  return std::unique_ptr<TX3DEvent>(MakeEventFn(*this, ParentNode, Name, InEvent));
}

const TX3DFieldClassInfo& TX3DField::StaticClassInfo() {
  static const TX3DFieldClassInfo Info{{"TX3DField", &TX3DFieldOrEvent::StaticClassInfo(), nullptr, nullptr, false},
                                       "XFAny",
                                       nullptr,
                                       &internal::MakePlainX3DEvent,
                                       nullptr};
  return Info;
}

// ---------------------------------------------------------------------------------------------
// The field: exposed state

TX3DField::TX3DField(const TX3DFieldClassInfo& Class, TX3DNodeInterface* ParentNode, bool Exposed,
                     const std::string& Name)
    : TX3DFieldOrEvent(ParentNode, Name), FExposed(Exposed) {
  (void)Class;
}

TX3DField::~TX3DField() = default;

TX3DField::TFieldRare::~TFieldRare() = default;

std::unique_ptr<TX3DFieldOrEvent::TRare> TX3DField::MakeRare() const { return std::make_unique<TFieldRare>(); }

// The hook is a member without storage of TX3DField: its owner lies at a fixed offset before it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
TX3DField& TX3DFieldInputIgnoreSlot::Owner() const {
  // The address of the owner is computed from the address of the slot, so a slot may exist only as
  // the OnInputIgnore member of a TX3DField. A slot on its own would lead to memory that is no
  // field.
  constexpr size_t Offset = offsetof(TX3DField, OnInputIgnore);
  return *reinterpret_cast<TX3DField*>(reinterpret_cast<char*>(const_cast<TX3DFieldInputIgnoreSlot*>(this)) - Offset);
}
#pragma GCC diagnostic pop

const TX3DFieldInputIgnore* TX3DFieldInputIgnoreSlot::Delegate() const {
  const TX3DField::TFieldRare* R = Owner().FieldRare();
  return R && R->InputIgnore ? &R->InputIgnore : nullptr;
}

TX3DFieldInputIgnoreSlot& TX3DFieldInputIgnoreSlot::operator=(const TX3DFieldInputIgnore& Value) {
  // A delegate is stored in the owner's rare record. Clearing one that was never set makes no
  // record.
  TX3DField& F = Owner();
  if (Value)
    F.MakeFieldRare().InputIgnore = Value;
  else if (TX3DField::TFieldRare* R = F.FieldRare())
    R->InputIgnore = TX3DFieldInputIgnore();
  return *this;
}

TX3DFieldInputIgnoreSlot& TX3DFieldInputIgnoreSlot::operator=(std::nullptr_t) {
  return *this = TX3DFieldInputIgnore();
}

TX3DFieldInputIgnoreSlot& TX3DFieldInputIgnoreSlot::operator=(const TX3DFieldInputIgnoreSlot& Source) {
  if (this != &Source) {
    // Copies the delegate of the other field into this field's record, since the slot itself has
    // no data to copy.
    const TX3DFieldInputIgnore* D = Source.Delegate();
    *this = D ? *D : TX3DFieldInputIgnore();
  }
  return *this;
}

// Makes both events of an exposed field at once, so code that finds one may rely on the other. It
// is const because first use can come from reading; the field's value is not touched. A field
// "size" gets "set_size" and "size_changed".
TX3DField::TFieldRare* TX3DField::MakeExposedEvents() const {
  auto* Self = const_cast<TX3DField*>(this);
  TFieldRare& R = Self->MakeFieldRare();
  std::unique_ptr<TX3DEvent>& FEventIn = R.EventIn;
  std::unique_ptr<TX3DEvent>& FEventOut = R.EventOut;
  const TX3DFieldClassInfo& Class = FieldClass();
  const std::string& N = X3DName();
  std::string OutName;
  OutName.reserve(N.size() + 8);
  OutName.append(N).append("_changed");
  std::string InName;
  InName.reserve(N.size() + 4);
  InName.append("set_").append(N);
  FEventOut = Class.MakeEvent(ParentNode(), OutName, false);
  FEventIn = Class.MakeEvent(ParentNode(), InName, true);
  FEventOut->SetParentExposedField(Self);
  FEventIn->SetParentExposedField(Self);
  const std::vector<std::string>& Alt = AlternativeNames();
  for (size_t I = 0; I < Alt.size(); ++I)
    if (!Alt[I].empty()) {
      FEventOut->SetAlternativeName(Alt[I] + "_changed", static_cast<int32_t>(I));
      FEventIn->SetAlternativeName("set_" + Alt[I], static_cast<int32_t>(I));
    }
  // With this receiver the in-event sets the field. SetExposedEventsLinked changes only events
  // that exist, so a link asked for earlier has to be made here.
  if (FExposedEventsLinked) FEventIn->AddReceiver(TX3DEventReceive(Self, &TX3DField::ExposedEventReceive));
  return &R;
}

// Afterwards the next use makes new events with the names the field has then. Receivers added to
// the old events are lost with them.
void TX3DField::FreeExposedEvents() {
  TFieldRare* R = FieldRare();
  if (!R) return;
  if (FExposedEventsLinked && R->EventIn) R->EventIn->RemoveReceiver(TX3DEventReceive(this, &TX3DField::ExposedEventReceive));
  R->EventIn.reset();
  R->EventOut.reset();
}

void TX3DField::SetExposed(bool Value) {
  if (Value == FExposed) return;
  FExposed = Value;
  // Becoming exposed makes the events on first use.
  if (!Value) FreeExposedEvents();
}

void TX3DField::SetExposedEventsLinked(bool Value) {
  if (Value == FExposedEventsLinked) return;
  FExposedEventsLinked = Value;
  // Events not made yet take the link when they are made.
  TFieldRare* Rare = FieldRare();
  if (FExposed && Rare && Rare->EventIn) {
    const TX3DEventReceive R(this, &TX3DField::ExposedEventReceive);
    if (Value)
      Rare->EventIn->AddReceiver(R);
    else
      Rare->EventIn->RemoveReceiver(R);
  }
}

bool TX3DFieldOrEvent::RarePointerAt(size_t Offset) const { return internal::MemberAt(this, FRare, Offset); }

// Tells whether Offset is that of the rare pointer and the record is simple enough for
// CopyHeapPartsFrom to rebuild, which copies alternative names and nothing else. A new member of
// TFieldRare has to be tested here and in RareHoldsOnlyInputIgnoreAt.
bool TX3DField::HeapPartAt(size_t Offset) const {
  if (!RarePointerAt(Offset)) return false;
  // Only alternative names: everything else of the rare state refers to other objects.
  const TFieldRare* R = FieldRare();
  if (!R || R->ParentInterfaceDeclaration || R->IsClauseNames || R->EventIn || R->EventOut || R->PartialSend ||
      R->ResetValue || R->PartialReceived || R->InputIgnore)
    return false;
  for (const void* Word : R->Words)
    if (Word) return false;
  return true;
}

// Takes an address inside the field, turns it into an offset and accepts only a record whose one
// content is the input filter.
bool TX3DField::RareHoldsOnlyInputIgnoreAt(const void* Word) const {
  const size_t Offset = reinterpret_cast<uintptr_t>(Word) - reinterpret_cast<uintptr_t>(this);
  if (!RarePointerAt(Offset)) return false;
  const TFieldRare* R = FieldRare();
  if (!R || !R->InputIgnore || R->ParentInterfaceDeclaration || !R->AlternativeNames.empty() || R->IsClauseNames ||
      R->EventIn || R->EventOut || R->PartialSend || R->ResetValue || R->PartialReceived)
    return false;
  for (const void* W : R->Words)
    if (W) return false;
  return true;
}

void TX3DField::ClearCopiedHeapParts() { ForgetCopiedRare(); }

void TX3DField::CopyHeapPartsFrom(const TX3DField& Source) {
  // The names go into a record of this field's own, so the two fields share no heap memory.
  if (const TRare* R = Source.RareOrNull()) Rare().AlternativeNames = R->AlternativeNames;
}

void TX3DField::SetAlternativeName(const std::string& Name, int32_t Major) {
  TX3DFieldOrEvent::SetAlternativeName(Name, Major);
  TFieldRare* R = FieldRare();
  // Events not made yet need nothing, since MakeExposedEvents passes on all alternative names.
  // Testing EventOut covers EventIn, because the two are made and freed together.
  if (FExposed && R && R->EventOut) {
    R->EventOut->SetAlternativeName(Name + "_changed", Major);
    R->EventIn->SetAlternativeName("set_" + Name, Major);
  }
}

void TX3DField::AddChangedReceiver(const TX3DEventReceive& Receiver) {
  if (TX3DEvent* E = EventOut()) E->AddReceiver(Receiver);
}

TX3DXmlSaveMode TX3DField::XmlSaveMode() const {
  if (FValueFromIsClause || IsDefaultValue()) return xsmNone;
  return XmlValueSaveMode();
}

// ---------------------------------------------------------------------------------------------
// Parsing and saving

void TX3DField::Parse(TX3DLexer& Lexer, TX3DReader& Reader, bool IsClauseAllowed) {
  // Where no IS clause is allowed, the word is left to ReadValue like any other token.
  if (IsClauseAllowed && Lexer.TokenIsKeyword(kwIS))
    ParseIsClause(Lexer);
  else
    ReadValue(Lexer, Reader);
  CountWrite();
}

void TX3DField::ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) {
  // The plain forms rely on the comma being whitespace, as in VRML 2.0 and X3D.
  CountWrite();
  // When the plain reader returns false, the lexer reads the whole text again from its start.
  if (Reader.Version().Major >= 2 && ReadXmlAttributePlain(Value, Reader)) return;
  ReadXmlAttributeClassic(Value, Reader);
}

void TX3DField::ReadXmlAttributeClassic(std::string_view Value, TX3DReader& Reader) {
  CountWrite();
  try {
    std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Value, Reader.Version());
    ReadXmlAttributeValue(*Lexer, Reader);
  } catch (const EX3DClassicReadError& E) {
    // A syntax error in one attribute ends as a warning that names the field, so the rest of the
    // file is still read. Other exceptions pass through.
    LogWarning("VRML/X3D", "Error when reading field \"" + X3DName() + "\" value: " + E.Message());
  }
}

void TX3DField::ReadXmlElement(const pugi::xml_node& Element, TX3DReader& Reader) {
  (void)Reader;
  // Only child elements count, so text and comments inside the element are skipped. One warning is
  // given, for the first element found.
  for (pugi::xml_node Child = Element.first_child(); Child; Child = Child.next_sibling())
    if (Child.type() == pugi::node_element) {
      LogWarningFormat("VRML/X3D", "X3D field \"%s\" is not SFNode or MFNode, but a node value (XML element \"%s\") is specified",
                       X3DName(), std::string(Child.name()));
      return;
    }
}

void TX3DField::FieldSaveToStream(TX3DWriter& Writer, bool SaveWhenDefault, bool ValueOnly) {
  const std::string N = NameForVersion(Writer);
  // A value that comes through an IS clause is not the field's own to save, even when
  // SaveWhenDefault is set.
  if (FValueFromIsClause) return;
  if (!SaveWhenDefault && IsDefaultValue()) return;
  switch (Writer.Encoding()) {
    case encClassic:
      if (!N.empty()) {
        Writer.WriteIndent(X3DClassicName(N, Writer.Version()));
        Writer.Write(" ");
      }
      SaveToStreamValue(Writer);
      Writer.WriteLineBreak();
      break;
    case encXml: {
      if (N.empty() && !ValueOnly) return;
      const TX3DXmlSaveMode M = XmlSaveMode();
      // With xsmAttributeOwnQuotes the name and the equals sign are written here, but the quotes
      // are left to SaveToStreamValue. That is why the two tests below ask for xsmAttribute alone.
      if ((M == xsmAttribute || M == xsmAttributeOwnQuotes) && !ValueOnly) {
        Writer.WriteLineBreak();
        Writer.WriteIndent(N);
        Writer.Write("=");
      }
      if (M == xsmAttribute) Writer.Write("\"");
      SaveToStreamValue(Writer);
      if (M == xsmAttribute) Writer.Write("\"");
      break;
    }
    default:
      throw EInternalError("TX3DField.FieldSaveToStream Encoding?");
  }
}

// ---------------------------------------------------------------------------------------------
// Events and changes

bool TX3DField::SendsThroughScene() const { return FExposed && ParentNode() && ParentNode()->EventsEngine(); }

// In a scene the value takes the way of an event: a linked in-event brings it to
// ExposedEventReceive, which sets the field, so nothing is copied here. Without a scene, or when
// the field is not exposed, the value is copied directly.
void TX3DField::Send(TX3DField& Value) {
  CountWrite();
  if (SendsThroughScene()) {
    const TX3DTime Time = ParentNode()->EventsEngine()->NextEventTime();
    EventIn()->Send(&Value, Time);
    return;
  }
  if (IgnoresPartial(Value)) return;
  // Has to be asked before the copy, after which the old value is gone. Sending an equal value
  // reports no change.
  const bool Unchanged = SameValue(Value);
  CopyValueFrom(Value);
  if (!Unchanged) Changed();
}

void TX3DField::NotifyValueWritten() {
  if (TX3DNodeInterface* Node = ParentNode()) Node->FieldValueWritten(*this);
}

void TX3DField::Changed() {
  CountWrite();
  if (ParentNode())
    if (TX3DEventsEngineInterface* Scene = ParentNode()->EventsEngine()) Scene->ChangedField(this);
}

// Runs when the in-event of a linked field receives a value. The filter comes first and can drop
// the event entirely, before the field or its out-event sees it.
void TX3DField::ExposedEventReceive(TX3DEvent* Event, TX3DField* Value, const TX3DTime& Time) {
  if (OnInputIgnore && OnInputIgnore(Event, Value, Time)) return;
  if (IgnoresPartial(*Value)) return;
  const bool Unchanged = SameValue(*Value);
  CopyValueFrom(*Value);
  CountWrite();
  // Sent even if the value is the same as before, since an event counts as sent regardless of its
  // value; only Changed depends on a difference.
  EventOut()->Send(Value, Time);
  // Read after the copy, which may have started the blending. While partial values are gathering,
  // the change is not reported here, because ApplyPartials reports it once for the blended result.
  const TPartialReceived* P = PartialReceived();
  if (!Unchanged && !(P && P->Accumulated)) Changed();
}

// ---------------------------------------------------------------------------------------------
// Assignment

void TX3DField::AssignCommonState(const TX3DField& Source) {
  CountWrite();
  // Both differences are noted first, because the assignment below makes the fields alike.
  const bool NamesDiffer = Source.X3DName() != X3DName();
  const bool ExposedDiffer = Source.FExposed != FExposed;
  AssignFieldOrEvent(Source);
  FValueFromIsClause = Source.FValueFromIsClause;
  SetExposed(Source.FExposed);
  // Events not made yet take the names when they are made.
  TFieldRare* R = FieldRare();
  if (!R || !R->EventOut) return;
  TX3DEvent* FEventOut = R->EventOut.get();
  TX3DEvent* FEventIn = R->EventIn.get();
  if (NamesDiffer && FExposed && !ExposedDiffer) {
    FEventOut->SetX3DName(X3DName() + "_changed");
    FEventIn->SetX3DName("set_" + X3DName());
  }
  if (FExposed) {
    const std::vector<std::string>& Alt = AlternativeNames();
    for (size_t I = 0; I < Alt.size(); ++I) {
      const auto Major = static_cast<int32_t>(I);
      if (!Alt[I].empty()) {
        FEventOut->SetAlternativeName(Alt[I] + "_changed", Major);
        FEventIn->SetAlternativeName("set_" + Alt[I], Major);
      } else {
        // An empty slot clears the event's name for that version, so that a name from before the
        // assignment does not stay in use.
        FEventOut->ClearAlternativeName(Major);
        FEventIn->ClearAlternativeName(Major);
      }
    }
  }
}

void TX3DField::RaiseAssignInvalidClass(const TX3DField& Source) const {
  throw EX3DFieldAssignInvalidClass(Format("Cannot assign VRML/X3D field %s (%s) from %s (%s)", X3DName(), X3DType(),
                                           Source.X3DName(), Source.X3DType()));
}

// ---------------------------------------------------------------------------------------------
// Blending

namespace {
// Copies made while accumulating do not accumulate again.
int PartialNesting = 0;
}  // namespace

// Handles the state around a copy, not the value itself: the field no longer takes its value from
// an IS clause, and a partial source is added to the blend.
void TX3DField::CopyValueFrom(const TX3DField& Source) {
  CountWrite();
  FValueFromIsClause = false;
  // AccumulatePartial calls CopyValueFrom on its helper field with the same partial source.
  // Without the nesting count that call would start accumulating in the helper, which would make a
  // helper of its own, without end.
  if (Source.PartialSend() && PartialNesting == 0 && CanAssignLerp()) {
    ++PartialNesting;
    try {
      AccumulatePartial(Source);
    } catch (...) {
      --PartialNesting;
      throw;
    }
    --PartialNesting;
  }
  // An ordinary value ends the blending, and what had been gathered is dropped.
  if (TFieldRare* R = FieldRare())
    if (R->PartialReceived && !Source.PartialSend()) R->PartialReceived.reset();
}

// Keeps a running average of the values received, weighted by their partials, together with the
// sum of the partials. Only the helper field changes; the blend reaches this field in
// ApplyPartials.
void TX3DField::AccumulatePartial(const TX3DField& Source) {
  TPartialSend* M = Source.PartialSend();
  TFieldRare& Blend = MakeFieldRare();
  if (!Blend.PartialReceived) {
    Blend.PartialReceived = std::make_unique<TPartialReceived>();
    // The blend needs a value to start from. If none was saved earlier, the value the field has
    // now is taken.
    if (!Blend.ResetValue) {
      LogWarningFormatNoCategory(
          "Initializing field \"%s\" reset value when the animation starts. It is more reliable to set "
          "TimeSensor.detectAffectedFields to TRUE to have animation blending (cross-fading) working perfectly.",
          DescriptiveName());
      SaveResetValue();
    }
  }
  TPartialReceived& P = *Blend.PartialReceived;
  if (!P.Accumulated) {
    P.Accumulated = FieldClass().CreateWithoutDefault(nullptr, false, std::string());
    P.Accumulated->CopyValueFrom(Source);
  } else {
    const float W = P.PartialsSum;
    // A is the new value's share of the sum. With 10 at partial 0.25 and then 20 at 0.75, W is
    // 0.25 and A is 1 - 0.25 / 1 = 0.75, so the average becomes 10 + 0.75 * 10 = 17.5.
    const float A = 1 - W / (W + M->Partial);
    P.Accumulated->AssignLerp(static_cast<double>(A), *P.Accumulated, Source);
  }
  P.PartialsSum += M->Partial;
  // Records this field with the sender of the partial value.
  M->AffectedFields.Add(this);
}

// A type that cannot be interpolated would take the full value of an animation that is fading out,
// so such values are skipped. Types that can be interpolated blend them by their partial.
bool TX3DField::IgnoresPartial(const TX3DField& Value) const {
  const TPartialSend* M = Value.PartialSend();
  return M && M->FadingOut && !CanAssignLerp();
}

void TX3DField::SaveResetValue() {
  std::unique_ptr<TX3DField> R = FieldClass().CreateWithoutDefault(nullptr, false, std::string());
  R->CopyValueFrom(*this);
  MakeFieldRare().ResetValue = std::move(R);
}

// Does nothing if no reset value was saved. The copy is of an ordinary value, so it also ends any
// blending under way.
void TX3DField::RestoreResetValue() {
  TFieldRare* R = FieldRare();
  if (!R || !R->ResetValue) return;
  CopyValueFrom(*R->ResetValue);
  Changed();
}

// Ends one round of blending. Without gathered values it returns early and reports no change.
void TX3DField::ApplyPartials() {
  TFieldRare* R = FieldRare();
  if (!R || !R->PartialReceived || !R->PartialReceived->Accumulated) return;
  TPartialReceived& P = *R->PartialReceived;
  // The margin leaves room for rounding, as float partials meant to add up to 1 can end slightly
  // above it.
  if (P.PartialsSum > 1.01f)
    LogWarningFormatNoCategory("During animation blending, the partials sum in > 1: %f on field %s", P.PartialsSum,
                               DescriptiveName());
  // The sum of the partials says how far to go from the reset value to the average. With a reset
  // value of 0, an average of 17.5 and a sum of 0.5, the field gets 8.75.
  if (R->ResetValue) AssignLerp(static_cast<double>(P.PartialsSum), *R->ResetValue, *P.Accumulated);
  P.PartialsSum = 0;
  // Only the average is freed. PartialReceived stays, so the next round does not take the blended
  // value for a new reset value.
  P.Accumulated.reset();
  Changed();
}

void TX3DField::ClearPartials() {
  if (TFieldRare* R = FieldRare()) R->PartialReceived.reset();
}

// ---------------------------------------------------------------------------------------------
// Lists

int32_t TX3DFieldList::IndexOfName(std::string_view Name) const {
  // Empty entries are skipped, and the first match wins. Alternative names of any version match
  // too.
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] && FItems[I]->IsName(Name)) return static_cast<int32_t>(I);
  return -1;
}

// Finds the exposed field behind an event name: "set_size" and "size_changed" both look for
// "size". Event is written only when an index is returned.
int32_t TX3DFieldList::IndexOfExposedEvent(std::string_view EventName, TX3DEvent*& Event) const {
  constexpr std::string_view SetPrefix = "set_", ChangedSuffix = "_changed";
  int32_t I = -1;
  bool InEvent = false;
  // The prefix is tried first and rules out the suffix, so "set_x_changed" looks for a field named
  // "x_changed".
  if (EventName.substr(0, SetPrefix.size()) == SetPrefix) {
    I = IndexOfName(EventName.substr(SetPrefix.size()));
    InEvent = true;
  } else if (EventName.size() >= ChangedSuffix.size() &&
             EventName.substr(EventName.size() - ChangedSuffix.size()) == ChangedSuffix) {
    I = IndexOfName(EventName.substr(0, EventName.size() - ChangedSuffix.size()));
  }
  // A field with the right name that is not exposed has no such events and counts as not found.
  if (I != -1 && !FItems[static_cast<size_t>(I)]->Exposed()) I = -1;
  if (I != -1) Event = FItems[static_cast<size_t>(I)]->ExposedEvent(InEvent);
  return I;
}

int32_t TX3DEventList::IndexOfName(std::string_view Name) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I] && FItems[I]->IsName(Name)) return static_cast<int32_t>(I);
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Events

namespace {
// The class pointer is its own key, so classes are told apart by address.
struct TSameClass {
  TX3DFieldClass operator()(TX3DFieldClass Class) const { return Class; }
};
// The classes with an index (nearly all indices stay below 0xFFFF, which says "in the rare record").
using TFieldClassTable = TInternTable<TX3DFieldClass, TSameClass, 255 * 256, 256, 16>;
TFieldClassTable& FieldClassTable() {
  static TFieldClassTable* const Table = new TFieldClassTable();
  return *Table;
}
}  // namespace

uint16_t internal::X3DFieldClassIndex(TX3DFieldClass Class) {
  // Index 0 stands for no class. The table also returns 0 when it is full, so that case is turned
  // into 0xFFFF to keep the two apart.
  if (!Class) return 0;
  const uint16_t Index = FieldClassTable().IndexOf(Class);
  return Index ? Index : 0xFFFF;
}

// Must not be called with 0xFFFF: the table has 255 chunks of 256, and that index would fall into
// chunk 255, one past the last.
TX3DFieldClass internal::X3DFieldClassAt(uint16_t Index) { return Index ? FieldClassTable().At(Index) : nullptr; }

TX3DEvent::TX3DEvent(TX3DNodeInterface* ParentNode, const std::string& Name, TX3DFieldClass FieldClass, bool InEvent)
    : TX3DFieldOrEvent(ParentNode, Name), FInEvent(InEvent) {
  SetFieldClass(FieldClass);
}

// Keeps the class as a small index. Only a class that found no place in the table is kept as a
// pointer in the rare record, and that pointer is cleared once an index takes over.
void TX3DEvent::SetFieldClass(TX3DFieldClass Value) {
  const uint16_t Index = internal::X3DFieldClassIndex(Value);
  if (Index == FieldClassInRare) {
    MakeEventRare().FieldClass = Value;
  } else if (FFieldClassIndex == FieldClassInRare) {
    EventRare()->FieldClass = nullptr;
  }
  FFieldClassIndex = Index;
}

TX3DEvent::~TX3DEvent() = default;

TX3DEvent::TEventRare::~TEventRare() = default;

std::unique_ptr<TX3DFieldOrEvent::TRare> TX3DEvent::MakeRare() const { return std::make_unique<TEventRare>(); }

using TEventMethods = internal::TX3DNodeMethods<TX3DEventReceive>;

// Receivers bound to the parent are recognised and called through this address, so adding,
// removing and sending must all use it.
void* TX3DEvent::ParentObject() const { return ParentNode() ? static_cast<void*>(ParentNode()->AsX3DNode()) : nullptr; }

void TX3DEvent::ParentNodeChanging(TX3DNodeInterface*) {
  // A receiver bound to the old parent keeps it.
  if (!FFirstMethod) return;
  // FFirstMethod names only a method; its object is whatever ParentObject gives at the time. The
  // receiver is therefore written out in full while ParentObject still gives the old parent, which
  // means calling this before the parent is replaced.
  const TX3DEventReceive R = TEventMethods::Bound(FFirstMethod, ParentObject());
  FFirstMethod = 0;
  MakeEventRare().FirstReceiver = R;
}

// Calls the first receiver and then the list. Receivers may add or remove receivers, or send the
// same event again, while this runs. The event has to live until the call returns, because Level
// still uses it then.
void TX3DEvent::Send(TX3DField* Value, const TX3DTime& Time) {
  ++FSendLevel;
  // Its destructor also runs when a receiver throws, so the level always comes back down. Removals
  // wait for the outermost send, as a nested one would otherwise erase entries from the list that
  // an outer loop is going through.
  struct TLevel {
    TX3DEvent* E;
    ~TLevel() {
      --E->FSendLevel;
      TEventRare* Rare = E->EventRare();
      if (E->FSendLevel == 0 && Rare && Rare->PendingRemovals && !Rare->PendingRemovals->empty()) {
        // The list is moved out first, so the loop does not run over the member.
        const std::vector<TX3DEventReceive> Pending = std::move(*Rare->PendingRemovals);
        Rare->PendingRemovals->clear();
        for (const TX3DEventReceive& R : Pending) E->RemoveNow(R);
      }
    }
  } Level{this};
  // The record outlives the send: it is made once and freed only with the event.
  TEventRare* Rare = EventRare();
  if (!Rare && !FFirstMethod) return;
  // Receivers added by this send, also by the first receiver, wait for the next send.
  const size_t N = Rare && Rare->Receivers ? Rare->Receivers->size() : 0;
  if (FFirstMethod) {
    const TX3DEventReceive R = TEventMethods::Bound(FFirstMethod, ParentObject());
    R(this, Value, Time);
  } else if (Rare->FirstReceiver) {
    const TX3DEventReceive R = Rare->FirstReceiver;
    R(this, Value, Time);
  }
  // The first receiver may have made the record.
  Rare = EventRare();
  if (Rare && Rare->Receivers) {
    for (size_t I = 0; I < N && I < Rare->Receivers->size(); ++I) {
      // A copy is called and not the list entry, because a receiver that adds another can make the
      // vector move its entries during the call.
      const TX3DEventReceive R = (*Rare->Receivers)[I];
      R(this, Value, Time);
    }
  }
}

// On false, when there is no parent or no scene, Time is left as it was.
bool TX3DEvent::SceneTime(TX3DTime& Time) const {
  if (!ParentNode()) return false;
  TX3DEventsEngineInterface* Scene = ParentNode()->EventsEngine();
  if (!Scene) return false;
  Time = Scene->NextEventTime();
  return true;
}

void TX3DEvent::SendAtSceneTime(TX3DField* Value) {
  TX3DTime Time;
  // Outside a scene there is no event time, and the value is not sent at all.
  if (SceneTime(Time)) Send(Value, Time);
}

bool TX3DEvent::HasReceivers() const {
  const TEventRare* R = EventRare();
  return HasFirstReceiver(R) || (R && R->Receivers && !R->Receivers->empty());
}

// Most of the cost is saved for an event with one receiver that is a method of its parent node:
// that one fits in an index without a rare record. A receiver added twice is called twice and
// needs two removals.
void TX3DEvent::AddReceiver(const TX3DEventReceive& Receiver) {
  TEventRare* R = EventRare();
  // A first place that has become free is filled again before the list grows. After adding A, B
  // and C, removing A and adding D, the order of calls is D, B, C.
  if (!HasFirstReceiver(R)) {
    if (Receiver.IsMethodOf(ParentObject()))
      if (const uint16_t Index = TEventMethods::Intern(Receiver)) {
        FFirstMethod = Index;
        return;
      }
    MakeEventRare().FirstReceiver = Receiver;
    return;
  }
  TEventRare& Own = MakeEventRare();
  if (!Own.Receivers) Own.Receivers = std::make_unique<std::vector<TX3DEventReceive>>();
  Own.Receivers->push_back(Receiver);
}

// During a send the removal is only noted, so the receiver may still be called in that send.
void TX3DEvent::RemoveReceiver(const TX3DEventReceive& Receiver) {
  if (FSendLevel == 0) {
    RemoveNow(Receiver);
    return;
  }
  TEventRare& R = MakeEventRare();
  if (!R.PendingRemovals) R.PendingRemovals = std::make_unique<std::vector<TX3DEventReceive>>();
  R.PendingRemovals->push_back(Receiver);
}

// Removes one occurrence, looking at the first place and then at the list. An unknown receiver is
// ignored. The list does not move up into a freed first place.
void TX3DEvent::RemoveNow(const TX3DEventReceive& Receiver) {
  if (FFirstMethod && TEventMethods::Bound(FFirstMethod, ParentObject()) == Receiver) {
    FFirstMethod = 0;
    return;
  }
  TEventRare* R = EventRare();
  if (!R) return;
  if (R->FirstReceiver && R->FirstReceiver == Receiver) {
    R->FirstReceiver = TX3DEventReceive();
    return;
  }
  if (!R->Receivers) return;
  auto It = std::find(R->Receivers->begin(), R->Receivers->end(), Receiver);
  if (It != R->Receivers->end()) R->Receivers->erase(It);
}

// Copies names, class and direction; receivers stay with their own event. A source that is not an
// event leaves this one unchanged.
void TX3DEvent::Assign(const TX3DFileItem& Source) {
  const auto* E = dynamic_cast<const TX3DEvent*>(&Source);
  if (!E) return;
  AssignFieldOrEvent(*E);
  SetFieldClass(E->FieldClass());
  FInEvent = E->FInEvent;
}

// Lends out one field kept by the event, so repeated sends need no allocation. If it is already
// lent out, as in a nested send, the caller gets a new field owned by Own. An Own that was empty
// and stays so means the kept field was lent, with FTempFieldInUse left set.
TX3DField* TX3DEvent::AcquireTempField(std::unique_ptr<TX3DField>& Own) {
  if (!FTempFieldInUse) {
    std::unique_ptr<TX3DField>& Temp = MakeEventRare().TempField;
    if (!Temp) Temp = FieldClass()->CreateWithoutDefault(ParentNode(), false, X3DName());
    FTempFieldInUse = true;
    return Temp.get();
  }
  Own = FieldClass()->CreateWithoutDefault(ParentNode(), false, X3DName());
  return Own.get();
}

}  // namespace tavrel
