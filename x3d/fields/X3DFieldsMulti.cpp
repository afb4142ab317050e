// The multi-valued fields.
#include <utility>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/fields/X3DPlainNumbers.h"

namespace tavrel {

// Defines the class information of one list type: the class, its base, the type name, a factory
// for fields and a factory for events. The event class is found by token pasting, so TMFBool needs
// a class named TMFBoolEvent to exist before this expands.
#define TAVREL_X3D_MULT_DEFINE(NAME, BASE, TYPE)                                                       \
  TAVREL_X3D_FIELD_DEFINE(NAME, BASE, TYPE, &internal::CreateX3DField<NAME>, &internal::MakeX3DEvent<NAME##Event>, \
                          nullptr)

// The second argument is the direct base. TMFInt32, TMFTime, TMFColor and TMFColorRGBA name
// another list class there instead of a Base type, so they inherit its reading and writing and
// differ in their type name.
TAVREL_X3D_MULT_DEFINE(TMFBool, TMFBoolBase, "MFBool")
TAVREL_X3D_MULT_DEFINE(TMFLong, TMFLongBase, "MFLong")
TAVREL_X3D_MULT_DEFINE(TMFInt32, TMFLong, "MFInt32")
TAVREL_X3D_MULT_DEFINE(TMFFloat, TMFFloatBase, "MFFloat")
TAVREL_X3D_MULT_DEFINE(TMFDouble, TMFDoubleBase, "MFDouble")
TAVREL_X3D_MULT_DEFINE(TMFTime, TMFDouble, "MFTime")
TAVREL_X3D_MULT_DEFINE(TMFVec2f, TMFVec2fBase, "MFVec2f")
TAVREL_X3D_MULT_DEFINE(TMFVec3f, TMFVec3fBase, "MFVec3f")
TAVREL_X3D_MULT_DEFINE(TMFVec4f, TMFVec4fBase, "MFVec4f")
TAVREL_X3D_MULT_DEFINE(TMFVec2d, TMFVec2dBase, "MFVec2d")
TAVREL_X3D_MULT_DEFINE(TMFVec3d, TMFVec3dBase, "MFVec3d")
TAVREL_X3D_MULT_DEFINE(TMFVec4d, TMFVec4dBase, "MFVec4d")
TAVREL_X3D_MULT_DEFINE(TMFMatrix3f, TMFMatrix3fBase, "MFMatrix3f")
TAVREL_X3D_MULT_DEFINE(TMFMatrix3d, TMFMatrix3dBase, "MFMatrix3d")
TAVREL_X3D_MULT_DEFINE(TMFMatrix4f, TMFMatrix4fBase, "MFMatrix4f")
TAVREL_X3D_MULT_DEFINE(TMFMatrix4d, TMFMatrix4dBase, "MFMatrix4d")
TAVREL_X3D_MULT_DEFINE(TMFColor, TMFVec3f, "MFColor")
TAVREL_X3D_MULT_DEFINE(TMFColorRGBA, TMFVec4f, "MFColorRGBA")
TAVREL_X3D_MULT_DEFINE(TMFRotation, TMFRotationBase, "MFRotation")
TAVREL_X3D_MULT_DEFINE(TMFString, TX3DMultField, "MFString")

#undef TAVREL_X3D_MULT_DEFINE

// ---------------------------------------------------------------------------------------------
// The template

template <class T, class TSF, class TList>
T TX3DSimpleMultField<T, TSF, TList>::ItemsSafe(int64_t Index) {
  if (Index >= 0 && Index < FItems.Count()) return FItems[Index];
  if (!FInvalidIndexWarned) {
    FInvalidIndexWarned = true;
    LogWarningFormat("X3D", "Invalid index %d (should be less than count %d) for field %s (type: %s)", Index,
                     FItems.Count(), DescriptiveName(), X3DType());
  }
  return T{};
}

// Copies the values into a list of the field's own storage type and passes it to the overload
// below, which holds the sending logic.
template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::Send(const std::vector<T>& Values) {
  TList L;
  L.AddRange(Values);
  Send(L);
}

template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::Send(const TList& Values) {
  // When the value has to go through the scene, this field's items are not touched here. A
  // temporary field of the same class, parent and name carries the values, and TX3DField::Send
  // takes it from there.
  if (SendsThroughScene()) {
    std::unique_ptr<TX3DField> Temp = FieldClass().CreateWithoutDefault(ParentNode(), false, X3DName());
    // The cast needs no check: FieldClass() is this object's own class, so the new field derives
    // from the same template instance.
    static_cast<TX3DSimpleMultField&>(*Temp).FItems.Assign(Values);
    TX3DField::Send(*Temp);
    return;
  }
  // Direct path: the value now comes from the caller and no longer from an IS clause. Changed()
  // goes last, so whatever it triggers finds the new items in place.
  SetValueFromIsClause(false);
  FItems.Assign(Values);
  Changed();
}

template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::Assign(const TX3DFileItem& Source) {
  // The cast accepts any class built on the same template instance, so an MFColor can be assigned
  // from an MFVec3f. MFRotation and MFVec4f both hold TVector4 but differ in TSF, so they fail
  // this cast for each other and end in the base's EConvertError.
  const auto* S = dynamic_cast<const TX3DSimpleMultField*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  // The default travels with the value: its count, then the stored single item, which is copied
  // with both fields at hand because FDefault works together with its owner. IsDefaultValue then
  // answers for this field as it does for Source.
  FDefaultValuesCount = S->FDefaultValuesCount;
  FDefault.CopyFrom(*this, S->FDefault, *S);
  FItems.Assign(S->FItems);
  AssignCommonState(*S);
}

// Classic encoding writes "[]" for no items, a bare item for one, and a bracketed block otherwise;
// ReadValue accepts all three forms. XML gets the items separated by single spaces, and nothing at
// all for an empty list.
template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::SaveToStreamValue(TX3DWriter& Writer) {
  const int64_t N = FItems.Count();
  switch (Writer.Encoding()) {
    case encClassic:
      if (N == 0) {
        Writer.Write("[]");
      } else if (N == 1) {
        WriteItem(Writer, 0);
      } else {
        Writer.Writeln("[");
        Writer.IncIndent();
        // Lists of more than 10 items are written without indentation before their lines, which
        // keeps big files smaller; the line breaks stay the same.
        const bool IndentItems = N <= 10;
        bool LineEnded = true;
        for (int64_t I = 0; I < N; ++I) {
          if (LineEnded && IndentItems) Writer.WriteIndent("");
          WriteItem(Writer, I);
          Writer.Write(",");
          // BreakLineAfterItem decides where lines end, and the last item always ends one so that
          // the closing bracket starts on a fresh line. For indexes 0 1 2 -1 3 4 with breaks after
          // negative items, the lines are "0, 1, 2, -1," and "3, 4,".
          LineEnded = I == N - 1 || BreakLineAfterItem(I);
          if (LineEnded)
            Writer.WriteLineBreak();
          else
            Writer.Write(" ");
        }
        Writer.DecIndent();
        Writer.WriteIndent("]");
      }
      break;
    case encXml:
      for (int64_t I = 0; I < N; ++I) {
        if (I > 0) Writer.Write(" ");
        WriteItem(Writer, I);
      }
      break;
    default:
      throw EInternalError("TX3DSimpleMultField.SaveToStreamValue Encoding?");
  }
}

// Reads items up to the closing bracket (Bracketed, with the opening one already consumed) or up
// to the end of the lexer's text. Earlier items are dropped first. If an item raises, the ones
// completed before it stay in the field.
template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::ReadItems(TX3DLexer& Lexer, TX3DReader& Reader, bool Bracketed) {
  // The items gather in this thread's scratch storage, which keeps its room from list to list;
  // the field then gets a copy of exactly the items read (also when reading fails midway), or
  // the storage itself when the list is long.
  constexpr int64_t KeepScratchUpTo = 1 << 14;
  thread_local TList Scratch;
  FItems.Clear();
  // The field borrows the scratch list while reading. This relies on Scratch having a count of 0
  // between calls, which TFinish restores with SetCount(0); otherwise items of an earlier field
  // would show up in this one.
  FItems = std::move(Scratch);
  // The destructor does the hand-over so that it also runs when a reader raises. A local class can
  // name the thread_local Scratch directly, but FItems has to come in as a reference.
  struct TFinish {
    TList& Items;
    ~TFinish() {
      // Past 16384 items the field simply keeps the storage: this saves copying a long list, and
      // the thread doesn't hold on to a huge buffer afterwards.
      if (Items.Count() > KeepScratchUpTo) return;
      TList Exact;
      // Nothing may escape from here: destructors are noexcept by default, so an exception would
      // end the program, and this one may already be running because of another exception.
      try {
        Exact.AddArray(Items.ItemsPointer(), Items.Count());
      } catch (...) {
        return;  // no memory for the copy: the field keeps the storage
      }
      // The order matters. The big storage goes back to Scratch before Items receives the exact
      // copy; the other way round it would be lost and the next list would have to grow from
      // nothing.
      Scratch = std::move(Items);
      Scratch.SetCount(0);
      Items = std::move(Exact);
    }
  } Finish{FItems};
  std::unique_ptr<TSF> ItemField;
  if (Bracketed) {
    // Without commas between items (VRML 1.0 has them) a run of numbers is read in one loop.
    const bool Runs = Lexer.Version().Major >= 2 && internal::X3DClassicFastPaths;
    // An empty list "[]" skips the loop, since the current token is already the closing bracket.
    while (Lexer.Token != tokCloseSquare) {
      if (Runs) {
        // The run reader takes items as long as their tokens fit and leaves the first other token
        // current. If that is not the closing bracket, ReadItem below reads it or raises the usual
        // error for it.
        ReadItemRun(Lexer, Reader);
        if (Lexer.Token == tokCloseSquare) break;
      }
      ReadItem(Lexer, Reader, ItemField);
      if (Lexer.Token == tokCloseSquare) break;
      // Before version 2 a comma must stand between items. One comma after the last item is
      // accepted too: in "[1, 2,]" the loop condition sees the bracket right after that comma.
      if (Lexer.Version().Major < 2) {
        Lexer.RequireToken(tokComma);
        Lexer.NextToken();
      }
    }
    // Steps over the closing bracket, so the caller continues with the token after the list.
    Lexer.NextToken();
  } else {
    while (Lexer.Token != tokEnd) ReadItem(Lexer, Reader, ItemField);
  }
}

// Without an opening bracket the value is exactly one item, as in "coordIndex 5". That path reads
// straight into FItems and doesn't use the scratch list.
template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  if (Lexer.Token == tokOpenSquare) {
    Lexer.NextToken();
    ReadItems(Lexer, Reader, true);
    return;
  }
  FItems.Clear();
  std::unique_ptr<TSF> ItemField;
  ReadItem(Lexer, Reader, ItemField);
}

// An attribute holds the whole list without brackets, so the items run to the end of the lexer's
// text.
template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::ReadXmlAttributeValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  ReadItems(Lexer, Reader, false);
}

template <class T, class TSF, class TList>
bool TX3DSimpleMultField<T, TSF, TList>::IsDefaultValue() const {
  // A negative count means that no default can be compared, so the answer is false. When the
  // counts are equal and not zero there is an item 0, which makes the access in the next line
  // valid.
  if (FDefaultValuesCount < 0 || FItems.Count() != FDefaultValuesCount) return false;
  return FDefaultValuesCount == 0 || x3dvalues::Exact(FItems[0], FDefault.Get(*this));
}

// Requires the base's comparison, the same template instance and equal items, so fields with the
// same numbers but different item classes are not equal.
template <class T, class TSF, class TList>
bool TX3DSimpleMultField<T, TSF, TList>::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TX3DSimpleMultField*>(&Other);
  return TX3DMultField::EqualsField(Other) && O && FItems.Equals(O->FItems);
}

template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TX3DSimpleMultField*>(&Source);
  // The class is checked before anything is copied, so on a mismatch the field keeps its value.
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DMultField::CopyValueFrom(Source);
  FItems.Assign(S->FItems);
}

// Only defaults of zero or one item are remembered; a longer list is marked with -1, and
// IsDefaultValue then answers false even right after this call. An empty list leaves FDefault
// alone, since the count 0 already says everything.
template <class T, class TSF, class TList>
void TX3DSimpleMultField<T, TSF, TList>::StoreValueAsDefault() {
  const int64_t N = FItems.Count();
  if (N == 0) {
    FDefaultValuesCount = 0;
  } else if (N == 1) {
    FDefaultValuesCount = 1;
    FDefault.Set(*this, FItems[0]);
  } else {
    FDefaultValuesCount = -1;
  }
}

// The member definitions live in this .cpp, so each combination of item, single field and list
// must be instantiated here, or its users fail to link. A class such as TMFTime needs no line of
// its own, because it derives from TMFDouble.
template class TX3DSimpleMultField<bool, TSFBool, TBooleanList>;
template class TX3DSimpleMultField<int32_t, TSFLong, TInt32List>;
template class TX3DSimpleMultField<float, TSFFloat, TSingleList>;
template class TX3DSimpleMultField<double, TSFDouble, TDoubleList>;
template class TX3DSimpleMultField<TVector2, TSFVec2f, TVector2List>;
template class TX3DSimpleMultField<TVector3, TSFVec3f, TVector3List>;
template class TX3DSimpleMultField<TVector4, TSFVec4f, TVector4List>;
template class TX3DSimpleMultField<TVector2Double, TSFVec2d, TVector2DoubleList>;
template class TX3DSimpleMultField<TVector3Double, TSFVec3d, TVector3DoubleList>;
template class TX3DSimpleMultField<TVector4Double, TSFVec4d, TVector4DoubleList>;
template class TX3DSimpleMultField<TMatrix3, TSFMatrix3f, TMatrix3List>;
template class TX3DSimpleMultField<TMatrix3Double, TSFMatrix3d, TMatrix3DoubleList>;
template class TX3DSimpleMultField<TMatrix4, TSFMatrix4f, TMatrix4List>;
template class TX3DSimpleMultField<TMatrix4Double, TSFMatrix4d, TMatrix4DoubleList>;
template class TX3DSimpleMultField<TVector4, TSFRotation, TVector4List>;

// ---------------------------------------------------------------------------------------------
// Item texts, reading and interpolation of the concrete classes

namespace {

// Vectors: components; matrices: one line per column.
template <class TVec>
void AppendComponents(std::string& Out, const TVec& V) {
  // The component count comes from the size, so TVec must hold its components and nothing else. A
  // TVector3 of three floats gives 12 / 4 = 3; any padding or extra member would make the loop
  // read beyond the components.
  constexpr int N = static_cast<int>(sizeof(TVec) / sizeof(V[0]));
  for (int I = 0; I < N; ++I) {
    if (I > 0) Out.push_back(' ');
    X3DAppendFloat(Out, V[I]);
  }
}

template <class TMat>
void AppendMatrix(std::string& Out, const TMat& M) {
  // Data is indexed by column, then row, so each text line holds one column of the matrix. A 3x3
  // matrix gives three lines of three numbers, with no line break after the last.
  constexpr int N = static_cast<int>(sizeof(M.Data) / sizeof(M.Data[0]));
  for (int C = 0; C < N; ++C) {
    if (C > 0) Out += "\r\n";
    for (int R = 0; R < N; ++R) {
      if (R > 0) Out.push_back(' ');
      X3DAppendFloat(Out, M.Data[C][R]);
    }
  }
}

// The same order as AppendComponents, but sent straight to the writer without building a string
// per item.
template <class TVec>
void WriteComponents(TX3DWriter& Writer, const TVec& V) {
  constexpr int N = static_cast<int>(sizeof(TVec) / sizeof(V[0]));
  for (int I = 0; I < N; ++I) {
    if (I > 0) Writer.Write(" ");
    Writer.WriteFloat(V[I]);
  }
}

// Reads one complete item. When ReadFloat raises midway, the half-filled V is lost with the call,
// so no partial item can reach a list.
template <class TVec>
TVec ReadComponents(TX3DLexer& Lexer) {
  TVec V;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(V[0])>>;
  constexpr int N = static_cast<int>(sizeof(TVec) / sizeof(TComponent));
  for (int I = 0; I < N; ++I) V[I] = static_cast<TComponent>(Lexer.ReadFloat());
  return V;
}

// The next token of a number list: a number straight from the lexer's buffer when it can.
inline void NextListToken(TX3DLexer& Lexer) {
  if (!Lexer.NextTokenIfNumber()) Lexer.NextToken();
}

// The items of N float components each from the current token on, as N calls of ReadFloat
// per item would read them; Store(Item, Components) makes an item. Ends at the first token
// that is not a number, raising ReadFloat's error there when it ends an item midway.
// How many numbers the list loops take from the lexer's buffer at once.
constexpr int ListRunBatch = 32;

template <class TComponent, int N, class TStore>
void ReadComponentRun(TX3DLexer& Lexer, TStore&& Store) {
  // C holds the item being built, and K is the index in it. At the top of the while loop K counts
  // the finished components; during a run it points at the last number written, which is not
  // counted yet.
  TComponent C[N];
  int K = 0;
  double Run[ListRunBatch];
  // An item is stored only once the token after its last number has been read, as ReadFloat
  // moves on before it answers: each number of a run is followed by the next one.
  const auto Next = [&](TComponent Value) {
    if (++K == N) {
      Store(C);
      K = 0;
    }
    C[K] = Value;
  };
  // Integer tokens count as well and carry their value in TokenFloat too, so "1 0.5 2" reads as
  // three components.
  while (Lexer.Token == tokFloat || Lexer.Token == tokInteger) {
    C[K] = static_cast<TComponent>(Lexer.TokenFloat);
    // Taken may be 0; the loop then handles one token per round.
    const int Taken = Lexer.ReadShortFloatRun(Run, ListRunBatch);
    for (int I = 0; I < Taken; ++I) Next(static_cast<TComponent>(Run[I]));
    // Moving on before counting is deliberate. If the lexer raises on the following token, the
    // item just completed is not stored, the same result as with ReadFloat.
    NextListToken(Lexer);
    if (++K == N) {
      Store(C);
      K = 0;
    }
  }
  // Zero means that the list stopped between items, and the current token is left for the caller.
  // Otherwise the token cannot be a number here, so this call raises: five numbers for
  // three-component vectors store one item and then fail.
  if (K != 0) Lexer.RequireTokenIn({tokFloat, tokInteger}, "float number");
}

template <class TList>
void ReadVectorRun(TX3DLexer& Lexer, TList& Items) {
  using TVec = typename TList::TItem;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<TVec&>()[0])>>;
  constexpr int N = static_cast<int>(sizeof(TVec) / sizeof(TComponent));
  // The component array is reused for the next item, so the callback copies the values into V and
  // keeps no pointer to it.
  ReadComponentRun<TComponent, N>(Lexer, [&Items](const TComponent* C) {
    TVec V;
    for (int I = 0; I < N; ++I) V[I] = C[I];
    Items.Add(V);
  });
}

template <class TList>
void ReadMatrixRun(TX3DLexer& Lexer, TList& Items) {
  using TMat = typename TList::TItem;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<TMat&>().Data[0][0])>>;
  constexpr int N = static_cast<int>(sizeof(TMat::Data) / sizeof(TMat::Data[0]));
  ReadComponentRun<TComponent, N * N>(Lexer, [&Items](const TComponent* C) {
    TMat M;
    // The numbers come column by column. For a 3x3 matrix number 5, counted from 0, is C[1 * 3 +
    // 2] and goes to Data[1][2]. ReadMatrix and ReadMatricesPlain use the same order, and all
    // three must keep agreeing.
    for (int Col = 0; Col < N; ++Col)
      for (int R = 0; R < N; ++R) M.Data[Col][R] = C[Col * N + R];
    Items.Add(M);
  });
}

// The plain forms of vector and matrix lists, read in place.
template <class TList>
bool ReadVectorsPlain(std::string_view Value, TList& Items) {
  using TVec = typename TList::TItem;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<TVec&>()[0])>>;
  constexpr int N = static_cast<int>(sizeof(TVec) / sizeof(TComponent));
  return x3dplain::ReadPlainGroups<TVec, N, TComponent>(
      Value,
      [&Items](const TVec* Read, int64_t Count) {
        // Clearing here makes the parsed items replace the old list instead of extending it.
        Items.Clear();
        Items.AddArray(Read, Count);
      });
}

template <class TList>
bool ReadMatricesPlain(std::string_view Value, TList& Items) {
  using TMat = typename TList::TItem;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(std::declval<TMat&>().Data[0][0])>>;
  constexpr int N = static_cast<int>(sizeof(TMat::Data) / sizeof(TMat::Data[0]));
  // ReadGroups takes a conversion for each group of N * N numbers, because a matrix is filled
  // through its Data array and not as a plain vector of components.
  return x3dplain::ReadGroups<TMat, N * N, TComponent>(
      Value,
      [](TMat& Item, const TComponent* Group) {
        for (int C = 0; C < N; ++C)
          for (int R = 0; R < N; ++R) Item.Data[C][R] = Group[C * N + R];
      },
      [&Items](const TMat* Read, int64_t Count) {
        Items.Clear();
        Items.AddArray(Read, Count);
      });
}

template <class TMat>
TMat ReadMatrix(TX3DLexer& Lexer) {
  TMat M;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(M.Data[0][0])>>;
  constexpr int N = static_cast<int>(sizeof(M.Data) / sizeof(M.Data[0]));
  for (int C = 0; C < N; ++C)
    for (int R = 0; R < N; ++R) M.Data[C][R] = static_cast<TComponent>(Lexer.ReadFloat());
  return M;
}

// Item by item in double precision, with the checks of the list interpolation.
template <class TList>
void LerpDoubleItems(TList& Items, double A, const TList& V1, const TList& V2) {
  // The check comes before SetCount, so lists of different lengths raise and leave Items as it
  // was.
  if (V1.Count() != V2.Count()) RaiseListsDifferentCount(V1.Count(), V2.Count());
  const int64_t N = V1.Count();
  Items.SetCount(N);
  // Each result depends only on the items at its own index, so Items may be V1 or V2 itself. With
  // 2 and 6 at A = 0.25 the result is 2 + 4 * 0.25 = 3.
  for (int64_t I = 0; I < N; ++I) Items[I] = V1[I] + (V2[I] - V1[I]) * A;
}

}  // namespace

// Booleans

std::string TMFBool::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const {
  (void)Version;
  // XML writes booleans in lower case; any other encoding gets the upper-case words of the classic
  // form.
  if (Encoding == encXml) return FItems[Index] ? "true" : "false";
  return FItems[Index] ? "TRUE" : "FALSE";
}

// Integers

std::string TMFLong::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const {
  (void)Encoding, (void)Version;
  return IntToStr(FItems[Index]);
}

void TMFLong::WriteItem(TX3DWriter& Writer, int64_t Index) const { Writer.WriteInteger(*FItems.ItemPointer(Index)); }

void TMFLong::ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TSFLong>& ItemField) {
  (void)Reader, (void)ItemField;
  Lexer.RequireToken(tokInteger);
  int32_t V;
  // The lexer gives 64-bit integers while the list holds 32-bit ones. A value out of range, such
  // as 3000000000, becomes -1 with a warning; an item is still added, so the ones after it keep
  // their indexes.
  if (Lexer.TokenInteger < INT32_MIN || Lexer.TokenInteger > INT32_MAX) {
    LogWarningFormat("X3D", "Integer in the file is out of 32-bit range: %d", Lexer.TokenInteger);
    V = -1;
  } else {
    V = static_cast<int32_t>(Lexer.TokenInteger);
  }
  FItems.Add(V);
  Lexer.NextToken();
}

void TMFLong::ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  // The same range rule as in ReadItem, so a number gives the same item whether it arrives alone
  // or in a run. A change to one of the two belongs in the other as well.
  const auto Add = [this](int64_t I) {
    int32_t V;
    if (I < INT32_MIN || I > INT32_MAX) [[unlikely]] {
      LogWarningFormat("X3D", "Integer in the file is out of 32-bit range: %d", I);
      V = -1;
    } else {
      V = static_cast<int32_t>(I);
    }
    FItems.Add(V);
  };
  int64_t Run[ListRunBatch];
  while (Lexer.Token == tokInteger) {
    // The current token goes in first, then the run behind it, which keeps the file's order. As in
    // ReadItem, an item is added before the lexer moves on. The loop ends at the first token that
    // is not an integer, and a float there makes ReadItem raise.
    Add(Lexer.TokenInteger);
    const int Taken = Lexer.ReadShortIntegerRun(Run, ListRunBatch);
    for (int I = 0; I < Taken; ++I) Add(Run[I]);
    NextListToken(Lexer);
  }
}

// An int32_t is its own single component, so groups of one need no conversion. The parsed numbers
// replace the old items.
bool TMFLong::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  (void)Reader;
  return x3dplain::ReadPlainGroups<int32_t, 1, int32_t>(
      Value,
      [this](const int32_t* Items, int64_t N) {
        FItems.Clear();
        FItems.AddArray(Items, N);
      });
}

bool TMFLong::BreakLineAfterItem(int64_t Index) const {
  // With the flag set, a negative index ends the line, so 0 1 2 -1 puts one group of indexes on
  // each line. SaveToStreamValue asks this after each item but the last.
  return FSubclassFlag && *FItems.ItemPointer(Index) < 0;
}

void TMFLong::WarnWrongVertexIndex(const std::string& NodeName, int32_t VertexIndex, int32_t CoordCount) {
  // The count has two homes. Below WarningsCounted it fits in the small FSubclassCounter; from
  // there on the counter stays at WarningsCounted as a marker and the real count goes to rare word
  // 1. Most fields thus never need the rare record for it.
  int32_t Warnings = WrongVertexIndexWarnings() + 1;
  if (Warnings < WarningsCounted)
    FSubclassCounter = static_cast<uint8_t>(Warnings);
  else {
    FSubclassCounter = WarningsCounted;
    // Widening to intptr_t first gives the integer the size of a pointer before it is stored as
    // one.
    SetRareWord(1, reinterpret_cast<void*>(static_cast<intptr_t>(Warnings)));
  }
  // Reports 1 to 9 are logged in full, the tenth says that no more will follow, and from the
  // eleventh on the calls just count.
  if (Warnings < 10)
    LogWarningFormat("X3D",
                     "Wrong vertex index in indexed node %s (not enough points in Coordinate node defined: index is "
                     "%d, we have only %d vertices)",
                     NodeName, VertexIndex, CoordCount);
  else if (Warnings == 10)
    LogWarningFormat("X3D",
                     "Wrong vertex index in indexed node %s reported for the %dth time. Further warnings regarding "
                     "this field will not be reported (to avoid wasting time on printing countless warnings...)",
                     NodeName, 10);
}

// Floats and doubles

std::string TMFFloat::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const {
  (void)Encoding, (void)Version;
  return X3DFloatToStr(FItems[Index]);
}

void TMFFloat::WriteItem(TX3DWriter& Writer, int64_t Index) const {
  Writer.WriteFloat(*FItems.ItemPointer(Index));
}

std::unique_ptr<TSFFloat> TMFFloat::CreateItemField() const {
  auto F = std::make_unique<TSFFloat>(ParentNode(), false, std::string());
  // The item field gets the same angle flag as the list, so a single item follows the same unit
  // rule as the whole list.
  F->SetAngle(FSubclassFlag);
  return F;
}

void TMFFloat::ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TSFFloat>& ItemField) {
  (void)ItemField;
  float V = static_cast<float>(Lexer.ReadFloat());
  // For angle lists the number is narrowed to float first and then multiplied. ReadItemRun and
  // ReadXmlAttributePlain follow that order too, so the rounding is the same on each path.
  if (FSubclassFlag) V = static_cast<float>(V * Reader.AngleConversionFactor());
  FItems.Add(V);
}

void TMFFloat::ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {
  // Groups of one component; the reader is captured by reference because its angle factor is
  // needed only when the flag is set.
  ReadComponentRun<float, 1>(Lexer, [this, &Reader](const float* C) {
    float V = C[0];
    if (FSubclassFlag) V = static_cast<float>(V * Reader.AngleConversionFactor());
    FItems.Add(V);
  });
}

bool TMFFloat::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  // Without angles the parsed floats are added as they are. The scaled form below needs a
  // conversion per item and fetches the factor once for the whole list.
  if (!FSubclassFlag)
    return x3dplain::ReadPlainGroups<float, 1, float>(Value, [this](const float* Items, int64_t N) {
      FItems.Clear();
      FItems.AddArray(Items, N);
    });
  const double Factor = Reader.AngleConversionFactor();
  return x3dplain::ReadGroups<float, 1, float>(
      Value,
      [Factor](float& Item, const float* Group) { Item = static_cast<float>(Group[0] * Factor); },
      [this](const float* Items, int64_t N) {
        FItems.Clear();
        FItems.AddArray(Items, N);
      });
}

// The fraction is narrowed to the precision of the list. A Value1 or Value2 that is not a TMFFloat
// raises std::bad_cast before the items change.
void TMFFloat::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {
  CountWrite();
  FItems.AssignLerp(static_cast<float>(A), dynamic_cast<const TMFFloat&>(Value1).FItems,
                    dynamic_cast<const TMFFloat&>(Value2).FItems);
}

std::string TMFDouble::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const {
  (void)Encoding, (void)Version;
  return X3DFloatToStr(FItems[Index]);
}

void TMFDouble::WriteItem(TX3DWriter& Writer, int64_t Index) const { Writer.WriteFloat(*FItems.ItemPointer(Index)); }

void TMFDouble::ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TSFDouble>& ItemField) {
  (void)Reader, (void)ItemField;
  FItems.Add(Lexer.ReadFloat());
}

void TMFDouble::ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  // ReadFloat already answers a double, so nothing is narrowed or scaled here; the one-component
  // run only saves the call per item.
  ReadComponentRun<double, 1>(Lexer, [this](const double* C) { FItems.Add(C[0]); });
}

bool TMFDouble::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  (void)Reader;
  return x3dplain::ReadPlainGroups<double, 1, double>(
      Value,
      [this](const double* Items, int64_t N) {
        FItems.Clear();
        FItems.AddArray(Items, N);
      });
}

void TMFDouble::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {
  CountWrite();
  // Uses the local helper instead of a list method, and with it the helper's check that both lists
  // have the same count.
  LerpDoubleItems(FItems, A, dynamic_cast<const TMFDouble&>(Value1).FItems,
                  dynamic_cast<const TMFDouble&>(Value2).FItems);
}

// Vectors and matrices

#define TAVREL_X3D_MULT_VECTOR_ITEMS(NAME, LERP_FRACTION)                                               \
  std::string NAME::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const { \
    (void)Encoding, (void)Version;                                                                      \
    std::string S;                                                                                      \
    AppendComponents(S, FItems[Index]);                                                                 \
    return S;                                                                                           \
  }                                                                                                     \
  void NAME::WriteItem(TX3DWriter& Writer, int64_t Index) const { WriteComponents(Writer, *FItems.ItemPointer(Index)); } \
  void NAME::ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TItemField>& ItemField) {  \
    (void)Reader, (void)ItemField;                                                                      \
    FItems.Add(ReadComponents<TItem>(Lexer));                                                           \
  }                                                                                                     \
  void NAME::ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {                                       \
    (void)Reader;                                                                                       \
    ReadVectorRun(Lexer, FItems);                                                                       \
  }                                                                                                     \
  bool NAME::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {                       \
    (void)Reader;                                                                                       \
    return ReadVectorsPlain(Value, FItems);                                                             \
  }                                                                                                     \
  void NAME::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {                  \
    CountWrite();                                                                                       \
    FItems.AssignLerp(LERP_FRACTION, dynamic_cast<const NAME&>(Value1).FItems,                          \
                      dynamic_cast<const NAME&>(Value2).FItems);                                        \
  }

// The second argument is pasted into AssignLerp, so A there is that method's parameter.
// Single-precision lists take the fraction as float, double-precision lists take it unchanged and
// lose no digits.
TAVREL_X3D_MULT_VECTOR_ITEMS(TMFVec2f, static_cast<float>(A))
TAVREL_X3D_MULT_VECTOR_ITEMS(TMFVec3f, static_cast<float>(A))
TAVREL_X3D_MULT_VECTOR_ITEMS(TMFVec4f, static_cast<float>(A))
TAVREL_X3D_MULT_VECTOR_ITEMS(TMFVec2d, A)
TAVREL_X3D_MULT_VECTOR_ITEMS(TMFVec3d, A)
TAVREL_X3D_MULT_VECTOR_ITEMS(TMFVec4d, A)
#undef TAVREL_X3D_MULT_VECTOR_ITEMS

#define TAVREL_X3D_MULT_MATRIX_ITEMS(NAME, LERP_FRACTION)                                               \
  std::string NAME::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const { \
    (void)Encoding, (void)Version;                                                                      \
    std::string S;                                                                                      \
    AppendMatrix(S, FItems[Index]);                                                                     \
    return S;                                                                                           \
  }                                                                                                     \
  void NAME::WriteItem(TX3DWriter& Writer, int64_t Index) const {                                      \
    Writer.Write(RawItemToString(Index, Writer.Encoding(), Writer.Version()));                          \
  }                                                                                                     \
  void NAME::ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TItemField>& ItemField) {  \
    (void)Reader, (void)ItemField;                                                                      \
    FItems.Add(ReadMatrix<TItem>(Lexer));                                                               \
  }                                                                                                     \
  void NAME::ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {                                       \
    (void)Reader;                                                                                       \
    ReadMatrixRun(Lexer, FItems);                                                                       \
  }                                                                                                     \
  bool NAME::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {                       \
    (void)Reader;                                                                                       \
    return ReadMatricesPlain(Value, FItems);                                                            \
  }                                                                                                     \
  void NAME::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {                  \
    CountWrite();                                                                                       \
    FItems.AssignLerp(LERP_FRACTION, dynamic_cast<const NAME&>(Value1).FItems,                          \
                      dynamic_cast<const NAME&>(Value2).FItems);                                        \
  }

TAVREL_X3D_MULT_MATRIX_ITEMS(TMFMatrix3f, static_cast<float>(A))
TAVREL_X3D_MULT_MATRIX_ITEMS(TMFMatrix4f, static_cast<float>(A))
TAVREL_X3D_MULT_MATRIX_ITEMS(TMFMatrix3d, A)
TAVREL_X3D_MULT_MATRIX_ITEMS(TMFMatrix4d, A)
#undef TAVREL_X3D_MULT_MATRIX_ITEMS

// Rotations

std::string TMFRotation::RawItemToString(int64_t Index, TX3DEncoding Encoding, const TX3DVersion& Version) const {
  (void)Encoding, (void)Version;
  // The text shows the four stored components as they are: the axis, then the angle in the unit
  // kept in memory, with no conversion back.
  std::string S;
  AppendComponents(S, FItems[Index]);
  return S;
}

void TMFRotation::WriteItem(TX3DWriter& Writer, int64_t Index) const {
  WriteComponents(Writer, *FItems.ItemPointer(Index));
}

void TMFRotation::ReadItem(TX3DLexer& Lexer, TX3DReader& Reader, std::unique_ptr<TSFRotation>& ItemField) {
  (void)ItemField;
  // Three axis components, which are not scaled, then the angle, which is multiplied by the
  // reader's factor while still double and narrowed once. With a factor of pi / 180, "0 1 0 90"
  // stores W = 1.5708 approximately.
  TVector4 V;
  V.X = static_cast<float>(Lexer.ReadFloat());
  V.Y = static_cast<float>(Lexer.ReadFloat());
  V.Z = static_cast<float>(Lexer.ReadFloat());
  V.W = static_cast<float>(Lexer.ReadFloat() * Reader.AngleConversionFactor());
  FItems.Add(V);
}

void TMFRotation::ReadItemRun(TX3DLexer& Lexer, TX3DReader& Reader) {
  // The angle stays in double precision until it is scaled, as ReadItem has it.
  ReadComponentRun<double, 4>(Lexer, [this, &Reader](const double* C) {
    TVector4 V;
    V.X = static_cast<float>(C[0]);
    V.Y = static_cast<float>(C[1]);
    V.Z = static_cast<float>(C[2]);
    V.W = static_cast<float>(C[3] * Reader.AngleConversionFactor());
    FItems.Add(V);
  });
}

bool TMFRotation::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  const double Factor = Reader.AngleConversionFactor();
  // The groups are read as double, although the items hold floats, for the same reason as in
  // ReadItemRun: the angle must be scaled before it is narrowed, or the last digits could differ
  // between the paths.
  return x3dplain::ReadGroups<TVector4, 4, double>(
      Value,
      [Factor](TVector4& Item, const double* Group) {
        Item.X = static_cast<float>(Group[0]);
        Item.Y = static_cast<float>(Group[1]);
        Item.Z = static_cast<float>(Group[2]);
        Item.W = static_cast<float>(Group[3] * Factor);
      },
      [this](const TVector4* Items, int64_t N) {
        FItems.Clear();
        FItems.AddArray(Items, N);
      });
}

// Interpolation is left to the list class; both sources must be TMFRotation, or the reference cast
// raises std::bad_cast before the items change.
void TMFRotation::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {
  CountWrite();
  FItems.AssignLerp(static_cast<float>(A), dynamic_cast<const TMFRotation&>(Value1).FItems,
                    dynamic_cast<const TMFRotation&>(Value2).FItems);
}

// ---------------------------------------------------------------------------------------------
// Strings

const TTavrelStringList& TMFString::NoItems() {
  // Allocated once and never deleted, so the reference stays valid even while static objects are
  // being destroyed at exit. All callers share this one list, so nobody may change it.
  static const TTavrelStringList* None = new TTavrelStringList();
  return *None;
}

TMFString::TMFString(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
                     const std::vector<std::string>& DefaultValues)
    : TMFString(ParentNode, Exposed, Name) {
  // An empty default doesn't ask for a list to write to. StoreValueAsDefault must follow the
  // items, as it takes the default from the current value.
  if (!DefaultValues.empty()) Items().AddArray(DefaultValues);
  StoreValueAsDefault();
}

// Turns a list shared with others into a copy of this field's own, to be done before the strings
// are changed. The shared list is not deleted, as it isn't this field's. If the allocation raises,
// both the pointer and the flag are still as before.
void TMFString::OwnSharedItems() {
  FList = new TTavrelStringList(*FList);
  FSharedItems = false;
}

void TMFString::AssignStrings(const TTavrelStringList& Strings) {
  // Assigning the list to itself must stop here: Clear() below would empty the source before it is
  // copied.
  if (&Strings == FList) return;
  // A shared list is let go, not copied, since its strings would be replaced right away. After
  // that, a field without a list that is given no strings stays without one.
  ForgetSharedItems();
  if (!FList && Strings.Empty()) return;
  TTavrelStringList& L = Items();
  L.Clear();
  L.AddRange(Strings);
}

void TMFString::Send(const std::vector<std::string>& Values) {
  TTavrelStringList L;
  L.AddArray(Values);
  Send(L);
}

void TMFString::Send(const TTavrelStringList& Values) {
  if (SendsThroughScene()) {
    // As in the template's Send, a temporary field with the same parent and name carries the
    // strings, and this field's own list stays untouched here.
    TMFString Temp(ParentNode(), false, X3DName());
    Temp.AssignStrings(Values);
    TX3DField::Send(Temp);
    return;
  }
  SetValueFromIsClause(false);
  AssignStrings(Values);
  Changed();
}

void TMFString::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TMFString*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  // The default goes along with the strings, as in the template's Assign; AssignStrings also
  // covers a Source that shares its list with this field.
  FDefaultValuesCount = S->FDefaultValuesCount;
  FDefault.CopyFrom(*this, S->FDefault, *S);
  AssignStrings(S->Items());
  AssignCommonState(*S);
}

// One string in the quoting of the given encoding, without the separators or the marks around the
// whole list, which SaveToStreamValue adds.
std::string TMFString::RawItemToString(int64_t Index, TX3DEncoding Encoding) const {
  const std::string& S = std::as_const(*this).Items()[static_cast<int32_t>(Index)];
  switch (Encoding) {
    case encClassic: return X3DStringClassic(S, true);
    case encXml: return X3DStringXmlInList(S);
    default: throw EInternalError("TMFString.RawItemToString Encoding?");
  }
}

void TMFString::SaveToStreamValue(TX3DWriter& Writer) {
  // Only the count is needed, so the const Items() is asked for, which avoids preparing a list for
  // writing.
  const int32_t N = std::as_const(*this).Items().Count();
  switch (Writer.Encoding()) {
    case encClassic:
      if (N == 0) {
        Writer.Write("[]");
      } else if (N == 1) {
        Writer.Write(RawItemToString(0, encClassic));
      } else {
        Writer.Writeln("[");
        Writer.IncIndent();
        const bool IndentItems = N <= 10;
        // Each string gets a line of its own, because texts and addresses are long; above 10
        // strings only the indentation is dropped.
        for (int32_t I = 0; I < N; ++I) {
          if (IndentItems) Writer.WriteIndent("");
          Writer.Write(RawItemToString(I, encClassic));
          Writer.Write(",");
          Writer.WriteLineBreak();
        }
        Writer.DecIndent();
        Writer.WriteIndent("]");
      }
      break;
    case encXml:
      // Unlike the template, this writes the marks around the attribute value itself. They are
      // apostrophes, since the strings inside a list are set in double quotes.
      Writer.Write("'");
      for (int32_t I = 0; I < N; ++I) {
        if (I > 0) Writer.Write(" ");
        Writer.Write(RawItemToString(I, encXml));
      }
      Writer.Write("'");
      break;
    default:
      throw EInternalError("TX3DSimpleMultField.SaveToStreamValue Encoding?");
  }
}

void TMFString::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  // The shared list must be released before Items() is cleared, or the strings of other fields
  // using it would vanish too.
  ForgetSharedItems();
  TTavrelStringList& List = Items();
  List.Clear();
  // One item field parses all strings of the list in turn; its value is added before the next
  // ReadValue overwrites it.
  TSFString ItemField(ParentNode(), false, std::string());
  if (Lexer.Token == tokOpenSquare) {
    Lexer.NextToken();
    // Room for 64 strings up front spares the first reallocations; longer lists still grow.
    List.SetCapacity(64);
    while (Lexer.Token != tokCloseSquare) {
      ItemField.ReadValue(Lexer, Reader);
      List.Add(ItemField.Value());
      if (Lexer.Token == tokCloseSquare) break;
      // The same comma rule as in the template's ReadItems: required between strings before
      // version 2, with one allowed before the closing bracket.
      if (Lexer.Version().Major < 2) {
        Lexer.RequireToken(tokComma);
        Lexer.NextToken();
      }
    }
    Lexer.NextToken();
  } else {
    ItemField.ReadValue(Lexer, Reader);
    List.Add(ItemField.Value());
  }
}

void TMFString::ReadXmlAttribute(std::string_view Value, TX3DReader& Reader) {
  // The plain form in place (the comma is whitespace there, as in VRML 2.0 and X3D). Either way
  // the items read replace all before.
  ForgetSharedItems();
  TTavrelStringList& List = Items();
  if (Reader.Version().Major >= 2) {
    List.Clear();
    // When the plain reader answers false the text goes through the lexer below, which clears the
    // list again, so strings added before the plain reader gave up don't appear twice.
    if (x3dplain::ReadQuotedStrings(Value, [&List](std::string_view Item) { List.Add(std::string(Item)); })) return;
  }
  try {
    // Creating the lexer belongs inside the try block, as it may already raise on the first token
    // of a malformed value.
    std::unique_ptr<TX3DLexer> Lexer = TX3DLexer::CreateForString(Value, Reader.Version());
    List.Clear();
    TSFString ItemField(ParentNode(), false, std::string());
    while (Lexer->Token != tokEnd) {
      ItemField.ReadValue(*Lexer, Reader);
      List.Add(ItemField.Value());
    }
  } catch (const std::exception& E) {
    LogWarning("X3D", "Error when reading MFString field \"" + X3DName() +
                          "\" value. Possibly missing double quotes (treating as a single string): " + E.what());
    // Strings read before the error are dropped and the whole attribute text becomes one item. A
    // value such as wood.png, written without its double quotes, thus still gives a usable list of
    // one string, and loading goes on.
    List.Clear();
    List.Add(std::string(Value));
  }
}

bool TMFString::IsDefaultValue() const {
  const TTavrelStringList& List = Items();
  // The same rule as in the template: -1 never matches, 0 needs an empty list, and 1 compares the
  // only string with the stored one.
  if (FDefaultValuesCount < 0 || List.Count() != FDefaultValuesCount) return false;
  return FDefaultValuesCount == 0 || List[0] == FDefault.Get(*this);
}

bool TMFString::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TMFString*>(&Other);
  return TX3DMultField::EqualsField(Other) && O && Items().EqualsExactly(O->Items());
}

// Compares the strings alone, without the base's comparison that EqualsField adds, so fields that
// differ in other respects can still have the same value.
bool TMFString::SameValue(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TMFString*>(&Other);
  return O && Items().EqualsExactly(O->Items());
}

void TMFString::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TMFString*>(&Source);
  // Raises before the base copies anything, so a source of another class leaves this field
  // unchanged.
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DMultField::CopyValueFrom(Source);
  AssignStrings(S->Items());
}

// Only an empty or one-string default can be remembered, as in the template; two or more strings
// set -1.
void TMFString::StoreValueAsDefault() {
  const TTavrelStringList& List = std::as_const(*this).Items();
  const int32_t N = List.Count();
  if (N == 0) {
    FDefaultValuesCount = 0;
  } else if (N == 1) {
    FDefaultValuesCount = 1;
    FDefault.Set(*this, List[0]);
  } else {
    FDefaultValuesCount = -1;
  }
}

// ---------------------------------------------------------------------------------------------
// Registry

TX3DFieldsManager::TX3DFieldsManager() {
  // Makes the types of this list known by their X3D type names. A field class missing here is not
  // found by FieldClassByType until someone registers it.
  RegisterFieldClasses({&TSFBitMask::StaticClassInfo(),   &TSFEnum::StaticClassInfo(),
                        &TSFBool::StaticClassInfo(),      &TMFBool::StaticClassInfo(),
                        &TSFFloat::StaticClassInfo(),     &TMFFloat::StaticClassInfo(),
                        &TSFImage::StaticClassInfo(),     &TSFLong::StaticClassInfo(),
                        &TMFLong::StaticClassInfo(),      &TSFInt32::StaticClassInfo(),
                        &TMFInt32::StaticClassInfo(),     &TSFMatrix3f::StaticClassInfo(),
                        &TMFMatrix3f::StaticClassInfo(),  &TSFMatrix::StaticClassInfo(),
                        &TSFMatrix3d::StaticClassInfo(),  &TMFMatrix3d::StaticClassInfo(),
                        &TSFMatrix4f::StaticClassInfo(),  &TMFMatrix4f::StaticClassInfo(),
                        &TSFMatrix4d::StaticClassInfo(),  &TMFMatrix4d::StaticClassInfo(),
                        &TSFRotation::StaticClassInfo(),  &TMFRotation::StaticClassInfo(),
                        &TSFString::StaticClassInfo(),    &TMFString::StaticClassInfo(),
                        &TSFDouble::StaticClassInfo(),    &TMFDouble::StaticClassInfo(),
                        &TSFTime::StaticClassInfo(),      &TMFTime::StaticClassInfo(),
                        &TSFVec2f::StaticClassInfo(),     &TMFVec2f::StaticClassInfo(),
                        &TSFVec3f::StaticClassInfo(),     &TMFVec3f::StaticClassInfo(),
                        &TSFColor::StaticClassInfo(),     &TMFColor::StaticClassInfo(),
                        &TSFVec4f::StaticClassInfo(),     &TMFVec4f::StaticClassInfo(),
                        &TSFVec2d::StaticClassInfo(),     &TMFVec2d::StaticClassInfo(),
                        &TSFVec3d::StaticClassInfo(),     &TMFVec3d::StaticClassInfo(),
                        &TSFVec4d::StaticClassInfo(),     &TMFVec4d::StaticClassInfo(),
                        &TSFColorRGBA::StaticClassInfo(), &TMFColorRGBA::StaticClassInfo()});
}

void TX3DFieldsManager::RegisterFieldClass(TX3DFieldClass FieldClass) {
  // The name is taken from the class itself, so the key cannot disagree with X3DType(). Nothing
  // checks for duplicates.
  FClasses.emplace_back(FieldClass->X3DType(), FieldClass);
}

void TX3DFieldsManager::RegisterFieldClasses(std::initializer_list<TX3DFieldClass> FieldClasses) {
  for (TX3DFieldClass C : FieldClasses) RegisterFieldClass(C);
}

// A linear, case-sensitive search: "MFVec3f" is found, "mfvec3f" is not. With two classes of the
// same name the one registered first wins, and an unknown name gives nullptr, which callers have
// to check.
TX3DFieldClass TX3DFieldsManager::FieldClassByType(std::string_view Name) const {
  for (const auto& [TypeName, Class] : FClasses)
    if (TypeName == Name) return Class;
  return nullptr;
}

namespace {
// The pointer sits in a function so that it exists before its first use, even by code that runs
// during static initialization.
std::unique_ptr<TX3DFieldsManager>& FieldsManagerInstance() {
  static std::unique_ptr<TX3DFieldsManager> Instance;
  return Instance;
}
}  // namespace

TX3DFieldsManager& X3DFieldsManager() {
  std::unique_ptr<TX3DFieldsManager>& I = FieldsManagerInstance();
  // Made on first use. After FinalizeX3DFieldsManager the next call builds a new manager with the
  // built-in classes only, so classes registered by others must be registered again.
  if (!I) I = std::make_unique<TX3DFieldsManager>();
  return *I;
}

// Destroys the manager, and references obtained earlier from X3DFieldsManager() dangle from then
// on. Calling it twice, or without a manager, does nothing.
void FinalizeX3DFieldsManager() { FieldsManagerInstance().reset(); }

}  // namespace tavrel
