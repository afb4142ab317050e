// The single-valued fields of numbers, vectors, matrices and rotations.
#include <cstdlib>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "math/TavrelQuaternions.h"
#include "math/TavrelVectorGeometry.h"
#include "x3d/fields/X3DFields.h"
#include "x3d/fields/X3DPlainNumbers.h"

namespace tavrel {

// Binds each field class to its base class, X3D type name, field maker and event maker, then
// implements how the values are read, written, compared, copied, interpolated and sent. A value
// comes in from lexer tokens through ReadValue, from a whole attribute string through
// ReadXmlAttributePlain, or from another field through Assign, CopyValueFrom and AssignLerp.
// EqualsField allows for rounding, while SameValue and IsDefaultValue compare exactly. A typed
// Send does not write FValue itself: it wraps the value in a temporary field with the same parent
// and name and passes that to TX3DField::Send.
TAVREL_X3D_FIELD_DEFINE(TSFBool, TSFGenericValue<bool>, "SFBool", &internal::CreateX3DField<TSFBool>,
                        &internal::MakeX3DEvent<TSFBoolEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFFloat, TSFGenericValue<float>, "SFFloat", &internal::CreateX3DField<TSFFloat>,
                        &internal::MakeX3DEvent<TSFFloatEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFDouble, TSFGenericValue<double>, "SFDouble", &internal::CreateX3DField<TSFDouble>,
                        &internal::MakeX3DEvent<TSFDoubleEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFTime, TSFDouble, "SFTime", &internal::CreateX3DField<TSFTime>,
                        &internal::MakeX3DEvent<TSFTimeEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFLong, TSFGenericValue<int32_t>, "SFLong", &internal::CreateX3DField<TSFLong>,
                        &internal::MakeX3DEvent<TSFLongEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFInt32, TSFLong, "SFInt32", &internal::CreateX3DField<TSFInt32>,
                        &internal::MakeX3DEvent<TSFInt32Event>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFVec2f, TSFGenericVector<TVector2>, "SFVec2f", &internal::CreateX3DField<TSFVec2f>,
                        &internal::MakeX3DEvent<TSFVec2fEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFVec3f, TSFGenericVector<TVector3>, "SFVec3f", &internal::CreateX3DField<TSFVec3f>,
                        &internal::MakeX3DEvent<TSFVec3fEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFVec4f, TSFGenericVector<TVector4>, "SFVec4f", &internal::CreateX3DField<TSFVec4f>,
                        &internal::MakeX3DEvent<TSFVec4fEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFColor, TSFVec3f, "SFColor", &internal::CreateX3DField<TSFColor>,
                        &internal::MakeX3DEvent<TSFColorEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFColorRGBA, TSFVec4f, "SFColorRGBA", &internal::CreateX3DField<TSFColorRGBA>,
                        &internal::MakeX3DEvent<TSFColorRGBAEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFVec2d, TSFGenericVector<TVector2Double>, "SFVec2d", &internal::CreateX3DField<TSFVec2d>,
                        &internal::MakeX3DEvent<TSFVec2dEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFVec3d, TSFGenericVector<TVector3Double>, "SFVec3d", &internal::CreateX3DField<TSFVec3d>,
                        &internal::MakeX3DEvent<TSFVec3dEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFVec4d, TSFGenericVector<TVector4Double>, "SFVec4d", &internal::CreateX3DField<TSFVec4d>,
                        &internal::MakeX3DEvent<TSFVec4dEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFMatrix3f, TSFGenericMatrix<TMatrix3>, "SFMatrix3f", &internal::CreateX3DField<TSFMatrix3f>,
                        &internal::MakeX3DEvent<TSFMatrix3fEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFMatrix3d, TSFGenericMatrix<TMatrix3Double>, "SFMatrix3d",
                        &internal::CreateX3DField<TSFMatrix3d>, &internal::MakeX3DEvent<TSFMatrix3dEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFMatrix4f, TSFGenericMatrix<TMatrix4>, "SFMatrix4f", &internal::CreateX3DField<TSFMatrix4f>,
                        &internal::MakeX3DEvent<TSFMatrix4fEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFMatrix4d, TSFGenericMatrix<TMatrix4Double>, "SFMatrix4d",
                        &internal::CreateX3DField<TSFMatrix4d>, &internal::MakeX3DEvent<TSFMatrix4dEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFMatrix, TSFMatrix4f, "SFMatrix", &internal::CreateX3DField<TSFMatrix>,
                        &internal::MakeX3DEvent<TSFMatrix4fEvent>, nullptr)
TAVREL_X3D_FIELD_DEFINE(TSFRotation, TX3DSingleField, "SFRotation", &internal::CreateX3DField<TSFRotation>,
                        &internal::MakeX3DEvent<TSFRotationEvent>, nullptr)

// ---------------------------------------------------------------------------------------------
// The pattern

template <class T, bool AssignCopiesDefault>
void TSFGenericValue<T, AssignCopiesDefault>::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TSFGenericValue*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  // The default travels together with the flag that says whether it exists, since
  // DefaultValueExists and IsDefaultValue rely on that flag. The matrix fields are instantiated
  // with false and skip this block, so the target keeps its own default.
  if constexpr (AssignCopiesDefault) {
    FDefault.CopyFrom(*this, S->FDefault, *S);
    SetDefaultExistsFlag(S->DefaultExistsFlag());
  }
  // The value is stored directly, not through the virtual SetValue, which would apply the target's
  // old sign rule. AssignExtra then brings over the source's rule, so value and rule arrive as a
  // matching pair.
  FValue = S->FValue;
  AssignExtra(*S);
  AssignCommonState(*S);
  this->ValueWritten();
}

template <class T, bool AssignCopiesDefault>
bool TSFGenericValue<T, AssignCopiesDefault>::EqualsField(const TX3DField& Other) const {
  const TSFGenericValue* O = Family(Other);
  // The null test on O must come before EqualsExtra and the value comparison, which both
  // dereference it. The class match is by value type, so an SFColor and an SFVec3f count as one
  // family here.
  return TX3DSingleField::EqualsField(Other) && O && EqualsExtra(*O) && x3dvalues::Tolerant(FValue, O->FValue);
}

template <class T, bool AssignCopiesDefault>
bool TSFGenericValue<T, AssignCopiesDefault>::SameValue(const TX3DField& Other) const {
  const TSFGenericValue* O = Family(Other);
  // Looks at the value alone, ignoring the default and the extra state. Matrices are compared byte
  // by byte with memcmp, so 0 and -0 in an element make them differ, while plain numbers use ==,
  // for which the two are equal.
  return O && x3dvalues::Exact(FValue, O->FValue);
}

template <class T, bool AssignCopiesDefault>
void TSFGenericValue<T, AssignCopiesDefault>::CopyValueFrom(const TX3DField& Source) {
  const TSFGenericValue* S = Family(Source);
  // The class is checked before the base copies anything, so a mismatch leaves this field as it
  // was. The code relies on RaiseAssignInvalidClass not returning, because S is dereferenced
  // below.
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  // Uses the virtual SetValue so that the target's own rule applies: a TSFLong with
  // FMustBeNonnegative set that is given -5 stores 5 and warns.
  SetValue(S->FValue);
}

template <class T, bool AssignCopiesDefault>
void TSFGenericValue<T, AssignCopiesDefault>::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {
  // For bool and int32_t the body is compiled out and the call leaves the field unchanged;
  // CanAssignLerp returns false for the same two types.
  if constexpr (x3dvalues::CanLerp<T>) {
    // These are reference casts, so an argument of another value family throws std::bad_cast
    // instead of giving a null pointer.
    const auto& V1 = dynamic_cast<const TSFGenericValue&>(Value1);
    const auto& V2 = dynamic_cast<const TSFGenericValue&>(Value2);
    // For floats and doubles A = 0.25 between 2 and 6 gives 2 + (6 - 2) * 0.25 = 3. A is not
    // clamped for them, so 1.5 goes on past the second value to 8.
    SetValue(x3dvalues::Lerp(A, V1.FValue, V2.FValue));
  }
}

// The member templates are defined in this source file, so each value type has to be instantiated
// explicitly here. A field with a new value type needs its own line, or its users fail to link.
template class TSFGenericValue<bool>;
template class TSFGenericValue<float>;
template class TSFGenericValue<double>;
template class TSFGenericValue<int32_t>;
template class TSFGenericValue<TVector2>;
template class TSFGenericValue<TVector3>;
template class TSFGenericValue<TVector4>;
template class TSFGenericValue<TVector2Double>;
template class TSFGenericValue<TVector3Double>;
template class TSFGenericValue<TVector4Double>;
// The second argument must match the base that TSFGenericMatrix names, TSFGenericValue<TMat,
// false>; with another value these lines would instantiate a different class.
template class TSFGenericValue<TMatrix3, false>;
template class TSFGenericValue<TMatrix4, false>;
template class TSFGenericValue<TMatrix3Double, false>;
template class TSFGenericValue<TMatrix4Double, false>;

// ---------------------------------------------------------------------------------------------
// Vectors and matrices

namespace {
// Derives the count from sizes: three 4-byte floats give 12 / 4 = 3. This holds as long as the
// vector type contains nothing but its components, without padding. The declval expression is
// never evaluated, as it stands inside sizeof.
template <class TVec>
constexpr int ComponentCount() {
  return static_cast<int>(sizeof(TVec) / sizeof(std::declval<TVec>()[0]));
}

// Appends to whatever Out already holds and puts a space before every component but the first, so
// no space trails. TSFRotation::SaveToStreamValue counts on this when it adds the angle.
template <class TVec>
void AppendVector(std::string& Out, const TVec& V) {
  for (int I = 0; I < ComponentCount<TVec>(); ++I) {
    if (I > 0) Out.push_back(' ');
    X3DAppendFloat(Out, V[I]);
  }
}

// Counts the columns of Data: a 4x4 matrix of 4-byte floats gives 64 / 16 = 4. The same number
// serves as the row count, so the matrix has to be square.
template <class TMat>
constexpr int MatrixSize() {
  return static_cast<int>(sizeof(TMat::Data) / sizeof(TMat::Data[0]));
}

// The first index of Data is the column and the second the row, so this walks down one column.
// Swapping the indexes would write the transposed matrix.
template <class TMat>
std::string ColumnText(const TMat& M, int C) {
  std::string S;
  for (int R = 0; R < MatrixSize<TMat>(); ++R) {
    if (R > 0) S.push_back(' ');
    X3DAppendFloat(S, M.Data[C][R]);
  }
  return S;
}
}  // namespace

template <class TVec>
void TSFGenericVector<TVec>::SaveToStreamValue(TX3DWriter& Writer) {
  for (int I = 0; I < ComponentCount<TVec>(); ++I) {
    if (I > 0) Writer.Write(" ");
    Writer.WriteFloat(this->FValue[I]);
  }
}

template <class TVec>
void TSFGenericVector<TVec>::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(this->FValue[0])>>;
  // The lexer supplies doubles, which are narrowed to the component type for the single-precision
  // vectors. The numbers are taken in component order, the order in which SaveToStreamValue writes
  // them.
  for (int I = 0; I < ComponentCount<TVec>(); ++I) this->FValue[I] = static_cast<TComponent>(Lexer.ReadFloat());
  this->ValueWritten();
}

template <class TVec>
bool TSFGenericVector<TVec>::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  (void)Reader;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(this->FValue[0])>>;
  double Group[ComponentCount<TVec>()];
  // The numbers are parsed into a temporary array with one slot per component, so when this
  // returns false the old value is still whole.
  if (!x3dplain::ReadExactly(Value, Group)) return false;
  for (int I = 0; I < ComponentCount<TVec>(); ++I) this->FValue[I] = static_cast<TComponent>(Group[I]);
  this->ValueWritten();
  return true;
}

template class TSFGenericVector<TVector2>;
template class TSFGenericVector<TVector3>;
template class TSFGenericVector<TVector4>;
template class TSFGenericVector<TVector2Double>;
template class TSFGenericVector<TVector3Double>;
template class TSFGenericVector<TVector4Double>;

template <class TMat>
void TSFGenericMatrix<TMat>::SaveToStreamValue(TX3DWriter& Writer) {
  // Column 0 continues the current line and the remaining columns follow on lines of their own,
  // indented one level deeper. IncIndent and DecIndent must stay paired, or everything written
  // afterwards shifts.
  Writer.Writeln(ColumnText(this->FValue, 0));
  Writer.IncIndent();
  for (int C = 1; C < MatrixSize<TMat>(); ++C) Writer.WritelnIndent(ColumnText(this->FValue, C));
  Writer.DecIndent();
}

template <class TMat>
void TSFGenericMatrix<TMat>::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(this->FValue.Data[0][0])>>;
  // The row loop is the inner one because the text holds column after column. In a 3x3 matrix the
  // fourth number read is therefore the top of the second column, Data[1][0].
  for (int C = 0; C < MatrixSize<TMat>(); ++C)
    for (int R = 0; R < MatrixSize<TMat>(); ++R)
      this->FValue.Data[C][R] = static_cast<TComponent>(Lexer.ReadFloat());
}

template <class TMat>
bool TSFGenericMatrix<TMat>::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  (void)Reader;
  using TComponent = std::remove_cv_t<std::remove_reference_t<decltype(this->FValue.Data[0][0])>>;
  constexpr int N = MatrixSize<TMat>();
  double Group[N * N];
  if (!x3dplain::ReadExactly(Value, Group)) return false;
  // Group is the flat text order, with column C starting at C * N. For N = 4 the number at index 6
  // lands in Data[1][2], since 1 * 4 + 2 = 6.
  for (int C = 0; C < N; ++C)
    for (int R = 0; R < N; ++R) this->FValue.Data[C][R] = static_cast<TComponent>(Group[C * N + R]);
  return true;
}

template class TSFGenericMatrix<TMatrix3>;
template class TSFGenericMatrix<TMatrix4>;
template class TSFGenericMatrix<TMatrix3Double>;
template class TSFGenericMatrix<TMatrix4Double>;

// The temporary is created through FieldClass() rather than as a fixed type, so it has the class
// this field reports. The cast requires that class to be TSFVec2f or a descendant. The unique_ptr
// destroys the temporary when the call returns.
void TSFVec2f::Send(const TVector2& Value) {
  std::unique_ptr<TX3DField> Temp = FieldClass().CreateWithoutDefault(ParentNode(), false, X3DName());
  static_cast<TSFVec2f&>(*Temp).SetValue(Value);
  TX3DField::Send(*Temp);
}

// TSFColor inherits this method without a Send of its own, and creating the temporary through
// FieldClass() lets one body serve both classes.
void TSFVec3f::Send(const TVector3& Value) {
  std::unique_ptr<TX3DField> Temp = FieldClass().CreateWithoutDefault(ParentNode(), false, X3DName());
  static_cast<TSFVec3f&>(*Temp).SetValue(Value);
  TX3DField::Send(*Temp);
}

// Serves TSFColorRGBA too, in the same way as TSFVec3f::Send serves TSFColor.
void TSFVec4f::Send(const TVector4& Value) {
  std::unique_ptr<TX3DField> Temp = FieldClass().CreateWithoutDefault(ParentNode(), false, X3DName());
  static_cast<TSFVec4f&>(*Temp).SetValue(Value);
  TX3DField::Send(*Temp);
}

// ---------------------------------------------------------------------------------------------
// Booleans

void TSFBool::SaveToStreamValue(TX3DWriter& Writer) {
  // The two encodings spell the keywords differently: lower case in XML, upper case otherwise.
  if (Writer.Encoding() == encXml)
    Writer.Write(FValue ? "true" : "false");
  else
    Writer.Write(FValue ? "TRUE" : "FALSE");
}

void TSFBool::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  static const char* const Expected = "boolean constant (TRUE, FALSE)";
  // Integers are let through as well as keywords because 0 and 1 are accepted as booleans below.
  Lexer.RequireTokenIn({tokKeyword, tokInteger}, Expected);
  if (Lexer.Token == tokKeyword) {
    if (Lexer.TokenKeyword == kwTRUE)
      FValue = true;
    else if (Lexer.TokenKeyword == kwFALSE)
      FValue = false;
    else
      throw EX3DParserError(Lexer, std::string("Expected ") + Expected + ", got " + Lexer.DescribeToken());
  } else {
    // Any integer other than 0 and 1 is an error, so 2 does not count as true. The token is still
    // current at this point, which lets DescribeToken name the offending one.
    if (Lexer.TokenInteger != 0 && Lexer.TokenInteger != 1)
      throw EX3DParserError(Lexer, std::string("Expected ") + Expected + ", got " + Lexer.DescribeToken());
    FValue = Lexer.TokenInteger == 1;
    // From major version 2 on the number is still accepted and stored; the file just earns a
    // warning.
    if (Reader.Version().Major >= 2)
      LogWarning("X3D",
                 "In X3D and VRML >= 2.0 you cannot express boolean values as 0 (instead of FALSE) or 1 (instead of "
                 "TRUE)");
  }
  ValueWritten();
  // Advances after the last use of the token's keyword or number, leaving the lexer on whatever
  // follows the value.
  Lexer.NextToken();
}

bool TSFBool::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  // One keyword among separators; the lower-case words are keywords since X3D.
  size_t B = 0, E = Value.size();
  while (B < E && x3dplain::IsSeparator(Value[B])) ++B;
  while (E > B && x3dplain::IsSeparator(Value[E - 1])) --E;
  // An empty string, or one made of separators alone, ends with B equal to E. Word is then empty,
  // matches no keyword, and the method returns false with the value untouched.
  const std::string_view Word = Value.substr(B, E - B);
  const bool X3D = Reader.Version().Major >= 3;
  // Below major version 3 the word "true" is refused, while "TRUE" is accepted in every version.
  // Numbers are not handled here, so "1" also gives false.
  if (Word == "TRUE" || (X3D && Word == "true")) {
    FValue = true;
    ValueWritten();
    return true;
  }
  if (Word == "FALSE" || (X3D && Word == "false")) {
    FValue = false;
    ValueWritten();
    return true;
  }
  return false;
}

void TSFBool::Send(bool Value, TPartialSend* PartialSend) {
  // The temporary lives on the stack and ends with this call. PartialSend has to be attached
  // before TX3DField::Send is called, as that call receives nothing but the field.
  TSFBool Temp(ParentNode(), false, X3DName(), Value);
  Temp.SetPartialSend(PartialSend);
  TX3DField::Send(Temp);
}

// ---------------------------------------------------------------------------------------------
// Floats and doubles

void TSFFloat::SetValue(const float& Value) {
  // The sign is flipped, not clamped to zero: -2.5 is stored as 2.5. NaN fails the comparison and
  // is stored as given.
  if (FMustBeNonnegative && Value < 0) {
    LogWarningFormatNoCategory("Setting float field %s to value < 0 (given: %f) is invalid", DescriptiveName(), Value);
    FValue = -Value;
  } else {
    FValue = Value;
  }
  CountWrite();
}

void TSFFloat::SetMustBeNonnegative(bool Value) {
  if (Value == FMustBeNonnegative) return;
  FMustBeNonnegative = Value;
  // Turning the rule on also repairs a value already held, so -3 becomes 3 and the repair counts
  // as a write. Turning it off leaves the value alone.
  if (Value && FValue < 0) {
    LogWarningFormatNoCategory("Float field %s cannot have value < 0 (has: %f), fixing", DescriptiveName(), FValue);
    FValue = -FValue;
    CountWrite();
  }
}

void TSFFloat::AssignExtra(const TSFGenericValue& Source) {
  // The static_cast relies on every TSFGenericValue<float> object being a TSFFloat. Another class
  // derived directly from that base would break it, here and in EqualsExtra.
  FMustBeNonnegative = static_cast<const TSFFloat&>(Source).FMustBeNonnegative;
}

bool TSFFloat::EqualsExtra(const TSFGenericValue& Other) const {
  return FMustBeNonnegative == static_cast<const TSFFloat&>(Other).FMustBeNonnegative;
}

void TSFFloat::SaveToStreamValue(TX3DWriter& Writer) { Writer.WriteFloat(FValue); }

void TSFFloat::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  SetValue(static_cast<float>(Lexer.ReadFloat()));
  // SetValue has already applied the sign rule and counted the write, so the converted angle is
  // stored directly. With a factor of 0.5, the text 90 ends up as 45.
  if (FAngle) FValue = static_cast<float>(FValue * Reader.AngleConversionFactor());
}

bool TSFFloat::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  double Group[1];
  // A failed parse returns before SetValue, so it neither changes the value nor triggers the
  // warning about negative numbers.
  if (!x3dplain::ReadExactly(Value, Group)) return false;
  SetValue(static_cast<float>(Group[0]));
  if (FAngle) FValue = static_cast<float>(FValue * Reader.AngleConversionFactor());
  return true;
}

void TSFFloat::Send(float Value) {
  TSFFloat Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

void TSFDouble::SaveToStreamValue(TX3DWriter& Writer) { Writer.WriteFloat(FValue); }

void TSFDouble::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  FValue = Lexer.ReadFloat();
  // FAngle is off by default, so the number is kept as read unless SetAngle(true) was called
  // before reading.
  if (FAngle) FValue *= Reader.AngleConversionFactor();
}

bool TSFDouble::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  double Group[1];
  if (!x3dplain::ReadExactly(Value, Group)) return false;
  FValue = Group[0];
  if (FAngle) FValue *= Reader.AngleConversionFactor();
  return true;
}

void TSFDouble::Send(double Value) {
  TSFDouble Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

// TSFTime inherits its reading and writing from TSFDouble but needs its own Send, so that the
// temporary passed on is an SFTime field and not an SFDouble one.
void TSFTime::Send(double Value) {
  TSFTime Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

// ---------------------------------------------------------------------------------------------
// Integers

namespace {
// -V in 32 bits; the most negative value, which has no positive counterpart, gives the largest.
int32_t Negated(int32_t V) { return V == INT32_MIN ? INT32_MAX : -V; }
}  // namespace

void TSFLong::SetValue(const int32_t& Value) {
  if (FMustBeNonnegative && Value < 0) {
    // The number is cast to double to match the %f in the format; a double holds every 32-bit
    // integer exactly.
    LogWarningFormatNoCategory("Setting int32 field %s to value < 0 (given: %f) is invalid", DescriptiveName(),
                               static_cast<double>(Value));
    // -7 becomes 7. INT32_MIN becomes 2147483647, as its true negation does not fit in 32 bits and
    // a plain minus would overflow.
    FValue = Negated(Value);
  } else {
    FValue = Value;
  }
  CountWrite();
}

void TSFLong::SetMustBeNonnegative(bool Value) {
  if (Value == FMustBeNonnegative) return;
  FMustBeNonnegative = Value;
  // Works as in TSFFloat: the value already held is brought into line at once, so a nonnegative
  // field does not keep an old negative number until the next SetValue.
  if (Value && FValue < 0) {
    LogWarningFormatNoCategory("Int32 field %s cannot have value < 0 (has: %f), fixing", DescriptiveName(),
                               static_cast<double>(FValue));
    FValue = Negated(FValue);
    CountWrite();
  }
}

void TSFLong::AssignExtra(const TSFGenericValue& Source) {
  // The cast holds for TSFLong and for TSFInt32, which derives from it. A class built directly on
  // TSFGenericValue<int32_t> would not fit.
  FMustBeNonnegative = static_cast<const TSFLong&>(Source).FMustBeNonnegative;
}

bool TSFLong::EqualsExtra(const TSFGenericValue& Other) const {
  return FMustBeNonnegative == static_cast<const TSFLong&>(Other).FMustBeNonnegative;
}

void TSFLong::SaveToStreamValue(TX3DWriter& Writer) { Writer.WriteInteger(FValue); }

void TSFLong::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  (void)Reader;
  Lexer.RequireToken(tokInteger);
  // The range is tested on the lexer's number before the narrowing cast. An input of 3000000000 is
  // therefore reported and replaced by -1 instead of being cut down to some unrelated 32-bit
  // value.
  if (Lexer.TokenInteger < INT32_MIN || Lexer.TokenInteger > INT32_MAX) {
    LogWarningFormat("X3D", "Integer in the file is out of 32-bit range: %d", Lexer.TokenInteger);
    SetValue(-1);
  } else {
    SetValue(static_cast<int32_t>(Lexer.TokenInteger));
  }
  Lexer.NextToken();
}

bool TSFLong::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  (void)Reader;
  int32_t V;
  // V has no initial value and is read after a successful parse only.
  if (!x3dplain::ReadExactlyInt32(Value, V)) return false;
  SetValue(V);
  return true;
}

void TSFLong::Send(int32_t Value) {
  TSFLong Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

// Overrides the virtual TSFLong::Send, so a call through a TSFLong reference, or through
// SendValue, still passes on an SFInt32 temporary when the field is a TSFInt32.
void TSFInt32::Send(int32_t Value) {
  TSFInt32 Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

// ---------------------------------------------------------------------------------------------
// Rotations

TSFRotation::TSFRotation(TX3DNodeInterface* ParentNode, bool Exposed, const std::string& Name,
                         const TVector3& DefaultAxis, float DefaultAngle)
    : TSFRotation(ParentNode, Exposed, Name) {
  FAxis = DefaultAxis;
  FAngle = DefaultAngle;
  // Run after both parts are set, so that the new field starts out equal to its default.
  // ClearDefault can later drop the default without touching the value.
  StoreValueAsDefault();
}

void TSFRotation::SetValueDegrees(const TVector4& Value) {
  FAxis = Value.XYZ();
  // The field keeps radians, so degrees are converted on the way in: 180 is stored as about
  // 3.14159. The product is formed in double and then narrowed to float.
  FAngle = static_cast<float>(Value.W * 0.017453292519943295);
  ValueWritten();
}

TVector3 TSFRotation::RotatedPoint(const TVector3& Point) const {
  // A zero axis gives no direction to turn around, so the point is returned unrotated after a
  // warning. The axis is otherwise passed on as stored, without being normalised.
  if (FAxis.IsZero()) {
    LogWarningFormat("X3D", "SFRotation field (%s) specifies rotation around zero vector", DescriptiveName());
    return Point;
  }
  return RotatePointAroundAxisRad(FAngle, Point, FAxis);
}

// Copies the axis, the angle and the common state. DefaultAxis, DefaultAngle and the flag for them
// keep the target's values, as with the matrix fields.
void TSFRotation::Assign(const TX3DFileItem& Source) {
  const auto* S = dynamic_cast<const TSFRotation*>(&Source);
  if (!S) {
    TX3DFileItem::Assign(Source);
    return;
  }
  FAxis = S->FAxis;
  FAngle = S->FAngle;
  AssignCommonState(*S);
  ValueWritten();
}

void TSFRotation::SaveToStreamValue(TX3DWriter& Writer) {
  std::string S;
  AppendVector(S, FAxis);
  S.push_back(' ');
  // The angle is written just as it is stored, in radians and after the three axis numbers. The
  // text is built whole and passed to the writer in one call.
  X3DAppendFloat(S, FAngle);
  Writer.Write(S);
}

void TSFRotation::ReadValue(TX3DLexer& Lexer, TX3DReader& Reader) {
  FAxis.X = static_cast<float>(Lexer.ReadFloat());
  FAxis.Y = static_cast<float>(Lexer.ReadFloat());
  FAxis.Z = static_cast<float>(Lexer.ReadFloat());
  // The angle alone is scaled by the reader's factor; the axis is kept as read, at whatever length
  // the file gives it.
  FAngle = static_cast<float>(Lexer.ReadFloat() * Reader.AngleConversionFactor());
  ValueWritten();
}

bool TSFRotation::ReadXmlAttributePlain(std::string_view Value, TX3DReader& Reader) {
  double Group[4];
  // All four numbers must parse before any part is stored, so a rejected string cannot leave a new
  // axis beside the old angle.
  if (!x3dplain::ReadExactly(Value, Group)) return false;
  FAxis.X = static_cast<float>(Group[0]);
  FAxis.Y = static_cast<float>(Group[1]);
  FAxis.Z = static_cast<float>(Group[2]);
  FAngle = static_cast<float>(Group[3] * Reader.AngleConversionFactor());
  ValueWritten();
  return true;
}

bool TSFRotation::IsDefaultValue() const {
  // The flag has to be tested first, because ClearDefault resets the flag but leaves the old
  // DefaultAxis and DefaultAngle in place.
  return FDefaultValueExists && TVector3::PerfectlyEquals(FAxis, DefaultAxis) && FAngle == DefaultAngle;
}

bool TSFRotation::EqualsField(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFRotation*>(&Other);
  // Compares axis and angle as separate parts, not the rotation they produce. Angle 0 around X and
  // angle 0 around Y both leave a point where it is, yet they count as different.
  return TX3DSingleField::EqualsField(Other) && O && TVector3::Equals(FAxis, O->FAxis) && FloatsEqual(FAngle, O->FAngle);
}

bool TSFRotation::SameValue(const TX3DField& Other) const {
  const auto* O = dynamic_cast<const TSFRotation*>(&Other);
  return O && TVector3::PerfectlyEquals(FAxis, O->FAxis) && FAngle == O->FAngle;
}

void TSFRotation::CopyValueFrom(const TX3DField& Source) {
  const auto* S = dynamic_cast<const TSFRotation*>(&Source);
  // As in the generic pattern, the class test comes before the base call, so a field of the wrong
  // class changes nothing.
  if (!S) RaiseAssignInvalidClass(Source);
  TX3DSingleField::CopyValueFrom(Source);
  FAxis = S->FAxis;
  FAngle = S->FAngle;
  ValueWritten();
}

void TSFRotation::StoreValueAsDefault() {
  DefaultAxis = FAxis;
  DefaultAngle = FAngle;
  FDefaultValueExists = true;
}

void TSFRotation::AssignLerp(double A, const TX3DField& Value1, const TX3DField& Value2) {
  const auto& V1 = dynamic_cast<const TSFRotation&>(Value1);
  const auto& V2 = dynamic_cast<const TSFRotation&>(Value2);
  // Interpolates between the two as rotations by spherical interpolation instead of blending the
  // four numbers one by one. GetValue packs axis and angle into a vector with the angle in W, the
  // layout SetValue unpacks.
  SetValue(SLerpAxisAngle(static_cast<float>(A), V1.GetValue(), V2.GetValue()));
}

void TSFRotation::Send(const TVector4& Value) {
  // Picks the constructor that takes the angle from W, so Value has the same layout as in
  // SetValue, in radians.
  TSFRotation Temp(ParentNode(), false, X3DName(), Value);
  TX3DField::Send(Temp);
}

}  // namespace tavrel
