// The units' models: which file a unit shows (era, kind, gender, uniform, race, head), the head
// tags of heads.json, the weapon offsets of grips.json, loading the figure's model with its hand
// and grip bones, and the weapon model in the hand.
#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/TavrelFormat.h"
#include "base/TavrelLog.h"
#include "base/TavrelStringUtils.h"
#include "files/TavrelFilesUtils.h"
#include "files/TavrelUriUtils.h"
#include "game/battle/GameJsonInternal.h"
#include "game/battle/GameUnits.h"
#include "math/TavrelBoxes.h"
#include "render/TavrelPrimitives.h"
#include "render/TavrelScene.h"
#include "transform/TavrelTransform.h"
#include "x3d/nodes/X3DNodes.h"
#include "x3d/nodes/X3DNodesModule.h"
#include "x3d/nodes/X3DRootNode.h"

namespace quillan {

using namespace tavrel;
using namespace battle_internal;

namespace {

constexpr int32_t MaxUnitJsonDepth = 256;
// No model has more head variants than this; the count stops there.
constexpr int32_t MaxHeadVariants = 1000;

// heads.json and grips.json as read on first need, and the counter of the bone prefixes.
struct TUnitModelFiles {
  // Set before the file is opened, so a missing or broken file is not tried again until
  // FinalizeGameUnits resets the store.
  bool HeadsRead = false;
  // Both "heads" and "portraits" are objects.
  bool HeadsUsable = false;
  // Heads is keyed by model file name without extension, Portraits by portrait name. Both hold
  // tags separated by spaces.
  std::unordered_map<std::string, std::string> Heads, Portraits;
  bool GripsRead = false;
  // Lower-case model name -> (forward, up).
  std::unordered_map<std::string, std::pair<float, float>> Grips;
};

// The number of the next model's bone prefix: rising through the run, so that no two bone
// children of one owner share a name.
int32_t BonePrefixCounter = 0;

// One shared store, made on the first call. FinalizeGameUnits assigns over it in place, so a
// reference to the store itself stays valid, but its entries do not.
TUnitModelFiles& UnitModelFiles() {
  static TUnitModelFiles Files;
  return Files;
}

bool UnitFileExists(const std::string& Url) { return UrlIsExistingFile(Url); }

// The JSON of a data file; a file nested too deep counts as unreadable.
TDorvekJson ReadUnitJson(const std::string& Url) {
  const std::string Text = ReadUrlToString(Url);
  // Checked before parsing. A text 257 levels deep throws here and ends in the same catch of
  // HeadsFile or GripsFile as a syntax error.
  if (JsonNestingDepth(Text, MaxUnitJsonDepth) > MaxUnitJsonDepth)
    throw Exception(Format("vnoření hlubší než %d úrovní", MaxUnitJsonDepth));
  return TDorvekJson::parse(Text);
}

// The string members of an object.
void ReadTagMap(const TDorvekJson& Obj, std::unordered_map<std::string, std::string>& Map) {
  for (const auto& [Key, Value] : Obj.items())
    if (Value.is_string()) Map[Key] = Value.get<std::string>();
}

// Reads the file once and returns the store in every case. Callers look at HeadsUsable, because
// missing or partly unusable data leaves it false.
TUnitModelFiles& HeadsFile() {
  TUnitModelFiles& F = UnitModelFiles();
  if (F.HeadsRead) return F;
  F.HeadsRead = true;
  const std::string Url(HeadsJsonUrl);
  if (!UnitFileExists(Url)) return F;
  try {
    const TDorvekJson J = ReadUnitJson(Url);
    const TDorvekJson* Heads = JsonObject(J, "heads");
    const TDorvekJson* Portraits = JsonObject(J, "portraits");
    if (Heads && Portraits) {
      ReadTagMap(*Heads, F.Heads);
      ReadTagMap(*Portraits, F.Portraits);
      // Set last, after both maps are filled, so an exception on the way leaves it false.
      F.HeadsUsable = true;
    }
  } catch (const std::exception& E) {
    LogWarning("Units", std::string("heads.json: ") + E.what());
    F.Heads.clear();
    F.Portraits.clear();
  }
  return F;
}

// Follows the same read-once rule as HeadsFile. Keys are lowered here and again in GripOffsets, so
// the case of model names does not matter. An offset missing from an entry counts as 0.
TUnitModelFiles& GripsFile() {
  TUnitModelFiles& F = UnitModelFiles();
  if (F.GripsRead) return F;
  F.GripsRead = true;
  const std::string Url(GripsJsonUrl);
  if (!UnitFileExists(Url)) return F;
  try {
    const TDorvekJson J = ReadUnitJson(Url);
    // Another top level gives no offsets, without a message.
    if (!J.is_object()) return F;
    for (const auto& [Key, Value] : J.items())
      if (Value.is_object())
        F.Grips[LowerCase(Key)] = {JsonFloat(Value, "forward", 0), JsonFloat(Value, "up", 0)};
  } catch (const std::exception& E) {
    LogWarning("Units", std::string("grips.json nejde načíst: ") + E.what());
    // Drops the entries read before the failure, so that no half-read table is used.
    F.Grips.clear();
  }
  return F;
}

// The non-empty words of a text split at spaces.
std::vector<std::string> UnitTags(const std::string& Text) {
  std::vector<std::string> Tags;
  size_t Start = 0;
  while (Start <= Text.size()) {
    // At the last word find gives npos, which min turns into the text's length; Start then passes
    // the end and the loop stops. Doubled spaces give End == Start and add nothing.
    const size_t End = std::min(Text.find(' ', Start), Text.size());
    if (End > Start) Tags.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Tags;
}

// An unknown key gives the static empty string, so the returned reference does not point to a
// temporary and the key simply has no tags.
const std::string& HeadTagsOf(const std::unordered_map<std::string, std::string>& Map, const std::string& Key) {
  static const std::string None;
  const auto It = Map.find(Key);
  return It == Map.end() ? None : It->second;
}

// The base name (without ".glb") of a soldier of the era word wearing Word, of either gender
// (G first); empty when neither file exists.
std::string SoldierModelUrl(const std::string& EraWord, const std::string& Word, const std::string& G) {
  // The wanted gender is tried first, so the other one is used just when the uniform exists for
  // that gender alone.
  const std::string Other = G == "f" ? "m" : "f";
  for (const std::string& Letter : {G, Other}) {
    const std::string B = std::string(UnitModelsUrl) + "soldier_" + EraWord + "_" + Word + "_" + Letter;
    if (UnitFileExists(B + ".glb")) return B;
  }
  return {};
}

// The file name of a URL without its extension.
std::string WeaponModelNameOf(const std::string& Url) {
  const size_t Slash = Url.rfind('/');
  std::string Name = Slash == std::string::npos ? Url : Url.substr(Slash + 1);
  // Only the last extension is cut: "items/m4.long.glb" gives "m4.long". This name is the key for
  // grips.json.
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos) Name.resize(Dot);
  return Name;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Module

void RegisterGameUnits() { SkinnedBoundingBoxFrameStep = 120; }

// Empties both tables and their read flags, so a later need reads the files again.
// BonePrefixCounter is left alone and goes on rising.
void FinalizeGameUnits() { UnitModelFiles() = TUnitModelFiles(); }

// ---------------------------------------------------------------------------------------------
// Which model

std::string UniformForKind(const std::string& Kind, const std::string& Archetype) {
  // The order matters: kinds without a uniform leave first, and a guard gets "pmc" whatever its
  // archetype. An archetype not named below is itself used as the uniform word.
  if (Kind == "civilian" || std::find(AnimalKinds.begin(), AnimalKinds.end(), Kind) != AnimalKinds.end()) return {};
  if (Kind == "guard") return "pmc";
  if (Archetype == "medik") return "ranger";
  if (Archetype == "agent") return "pmc";
  if (Archetype.empty() || Archetype == "vojak" || Archetype == "odstrelovac" || Archetype == "utocnik") return "army";
  return Archetype;
}

// The race is the part before the first underscore: "clovek_2" gives "clovek" and "skret_2" gives
// "goblin", a word shared by three races. A portrait with no underscore, or starting with one,
// gives no race.
std::string RaceWordOf(const std::string& Portrait) {
  const size_t Underscore = Portrait.find('_');
  if (Underscore == std::string::npos || Underscore == 0) return {};
  std::string Word = Portrait.substr(0, Underscore);
  if (Word == "skret" || Word == "skritek" || Word == "sotek") return "goblin";
  return Word;
}

// Goes from the most specific file to the most general and returns the first that exists. The last
// name of all is returned unchecked; BuildModel tests it again and keeps the simple figure if the
// file is missing.
std::string UnitModelUrl(const std::string& Kind, int32_t Era, const std::string& Gender, const std::string& Uniform,
                         const std::string& Portrait) {
  // An era out of range counts as era 0, since Era indexes EraIds and EraDefaultUniform below.
  if (Era < 0 || Era >= EraCount) Era = 0;
  const std::string P(UnitModelsUrl);
  std::string E(EraIds[static_cast<size_t>(Era)]);
  const std::string G = Gender == "f" ? "f" : "m";
  const bool Soldier = Kind.starts_with("soldier");

  // Soldiers of the other eras wear their race, their uniform or the era's.
  if (Soldier && Era != 2 && !Uniform.empty()) {
    // Each step runs only while B is still empty: race, then uniform, then the era's default
    // uniform. "clovek" is passed over, so such portraits go straight to the uniform.
    std::string B;
    const std::string Race = RaceWordOf(Portrait);
    if (!Race.empty() && Race != "clovek") B = SoldierModelUrl(E, Race, G);
    if (B.empty()) B = SoldierModelUrl(E, Uniform, G);
    const std::string EraUniform(EraDefaultUniform[static_cast<size_t>(Era)]);
    if (B.empty() && !EraUniform.empty()) B = SoldierModelUrl(E, EraUniform, G);
    if (B.empty() && Era == 0) {
      // Era 0 has one more source, the "stredovek" soldiers: first in the wanted uniform, then as
      // "valecnik".
      B = SoldierModelUrl("stredovek", Uniform, G);
      if (B.empty()) B = SoldierModelUrl("stredovek", "valecnik", G);
    }
    if (!B.empty()) return HeadVariantUrl(B, Portrait);
  }

  // The science-fiction era wears the modern models.
  if (Era == 3) E = "moderna";
  // Every kind that begins with "soldier" shares the same model files.
  const std::string K = Soldier ? "soldier" : Kind;
  const std::string Prefix = P + K + "_" + E;
  std::string B;
  // A uniform without a file of its own leaves B empty here, and the steps below look for a
  // substitute.
  if (Uniform.empty()) {
    if (UnitFileExists(Prefix + "_" + G + ".glb")) B = Prefix + "_" + G;
  } else if (UnitFileExists(Prefix + "_" + Uniform + "_" + G + ".glb")) {
    B = Prefix + "_" + Uniform + "_" + G;
  }
  if (B.empty() && K == "soldier" && !Uniform.empty() && Era == 3 && UnitFileExists(Prefix + "_army_" + G + ".glb"))
    B = Prefix + "_army_" + G;
  if (B.empty() && K != "soldier" && !Uniform.empty()) {
    // Other kinds, such as guards, may borrow the soldier model that wears their uniform.
    const std::string S = P + "soldier_" + E + "_" + Uniform + "_" + G;
    if (UnitFileExists(S + ".glb")) B = S;
  }
  if (!B.empty()) return HeadVariantUrl(B, Portrait);
  // From here on the models are returned as they are, without a choice of head.
  if (G == "f" && UnitFileExists(Prefix + "_f.glb")) return Prefix + "_f.glb";
  if (UnitFileExists(Prefix + ".glb")) return Prefix + ".glb";
  // The whole search starts again with era 2, so the uniform and the head are tried among that
  // era's files too. The soldier block above is skipped on this pass.
  if (E != "moderna" && UnitFileExists(P + K + "_moderna_" + G + ".glb"))
    return UnitModelUrl(Kind, 2, Gender, Uniform, Portrait);
  return P + K + ".glb";
}

// Base has no extension. The variants are Base.glb, Base2.glb, Base3.glb and so on. Without a
// second file there is nothing to choose, and heads.json is not even read.
std::string HeadVariantUrl(const std::string& Base, const std::string& Portrait) {
  const std::string Default = Base + ".glb";
  if (!UnitFileExists(Base + "2.glb")) return Default;
  const TUnitModelFiles& F = HeadsFile();
  if (!F.HeadsUsable || Portrait.empty()) return Default;

  // Counts the plain file as the first. A gap ends the count: with 2, 3 and 5 present, Count is 3
  // and file 5 is not considered.
  int32_t Count = 1;
  while (Count < MaxHeadVariants && UnitFileExists(Base + std::to_string(Count + 1) + ".glb")) ++Count;
  const size_t Slash = Base.rfind('/');
  const std::string FileName = Slash == std::string::npos ? Base : Base.substr(Slash + 1);

  // Score each variant by the pairs of equal tags; the best ones are the candidates.
  const std::vector<std::string> PortraitTags = UnitTags(HeadTagsOf(F.Portraits, Portrait));
  std::vector<int32_t> Candidates;
  // Starts below any possible score, so the first variant always enters, even with no matching
  // tag. Candidates is therefore never empty when it serves as the divisor below.
  int32_t Best = -1;
  for (int32_t K = 0; K < Count; ++K) {
    const std::string Name = K == 0 ? FileName : FileName + std::to_string(K + 1);
    int32_t Score = 0;
    // For portrait tags "a b" and heads tagged "a c", "a b" and "b a d" the scores are 1, 2 and 2,
    // so the second and third variants remain as candidates.
    for (const std::string& HeadTag : UnitTags(HeadTagsOf(F.Heads, Name)))
      Score += static_cast<int32_t>(std::count(PortraitTags.begin(), PortraitTags.end(), HeadTag));
    if (Score > Best) {
      Best = Score;
      Candidates.clear();
    }
    if (Score == Best) Candidates.push_back(K);
  }
  // The choice among equals depends on the portrait's name alone, so it repeats on each load. For
  // "x_7" it is 3 + 55 = 58, which with three candidates picks index 1. The cast keeps a byte
  // above 127 from becoming negative, and back() relies on the test for an empty portrait above.
  const size_t Pick = (Portrait.size() + static_cast<unsigned char>(Portrait.back())) % Candidates.size();
  const int32_t K = Candidates[Pick];
  return K == 0 ? Default : Base + std::to_string(K + 1) + ".glb";
}

// The item's own model comes first, then the default of its category. An empty result means no
// visible weapon.
std::string ItemModelUrl(const TItemDef* ItemDef) {
  if (!ItemDef) return {};
  const std::string Own = std::string(ItemModelsUrl) + ItemDef->Id + ".glb";
  if (UnitFileExists(Own)) return Own;
  for (const TDefaultWeaponModel& Row : DefaultWeaponModels)
    if (Row.Category == ItemDef->Category) {
      // The first row of the category decides; if its file is missing, later rows are not tried.
      const std::string Url = std::string(ItemModelsUrl) + std::string(Row.Model) + ".glb";
      return UnitFileExists(Url) ? Url : std::string();
    }
  return {};
}

// The result indexes GripNames and GripDefaults: 1 for firearms other than "pistole", 2 for
// "pistole", 3 for melee, 0 for everything else.
int32_t WeaponGripKind(const TItemDef* ItemDef) {
  if (!ItemDef) return 0;
  if (ItemDef->Kind == ikMelee) return 3;
  if (ItemDef->Kind == ikFirearm) return ItemDef->Category == "pistole" ? 2 : 1;
  return 0;
}

// Forward and Up are written only when true is returned, so the caller must test the result before
// reading them.
bool GripOffsets(const std::string& ModelName, float& Forward, float& Up) {
  const TUnitModelFiles& F = GripsFile();
  const auto It = F.Grips.find(LowerCase(ModelName));
  if (It == F.Grips.end()) return false;
  Forward = It->second.first;
  Up = It->second.second;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The model of a unit

void TTacticalUnit::BuildModel(const std::string& Url) {
  // Leaving here keeps the figure as it was. The method can be called again with another Url: the
  // scene, the shadow and the weapon nodes are reused.
  if (!Body || Url.empty() || !UnitFileExists(Url)) return;
  TComponent* O = VisualOwner();
  if (!ModelScene) {
    ModelScene = new TTavrelScene(O);
    ModelScene->SetPickable(false);
    ModelScene->SetCastShadows(false);
    ModelScene->SetProcessEvents(true);
    ModelScene->SetCache(true);
    Body->Add(ModelScene);
  }
  try {
    ModelScene->Load(Url);
  } catch (const std::exception& E) {
    LogWarning("Units", "Model " + UrlForDisplay(Url) + " nejde načíst: " + E.what());
    return;
  }

  // Reached only after a successful load, so a failed one does not hide the simple shapes below.
  HasModel = true;
  BaseDisc->SetExists(false);
  if (!BlobShadow) {
    BlobShadow = new TTavrelPlane(O);
    BlobShadow->SetAxis(1);
    BlobShadow->SetSize({0.95f, 0.95f});
    BlobShadow->SetTranslation({0, 0.025f, 0});
    BlobShadow->SetTexture(std::string(UnitShadowTextureUrl));
    BlobShadow->SetMaterial(pmUnlit);
    BlobShadow->SetPickable(false);
    BlobShadow->SetCastShadows(false);
    FRoot->Add(BlobShadow);
  }
  UpdateShadow();
  BodyCylinder->SetExists(false);
  HeadSphere->SetExists(false);
  VisorBox->SetExists(false);
  LabelAnchor->SetTranslation({0, 2.0f, 0});

  // The order matters: RefreshWeapon needs the HandBone found here, and the WeaponId cleared here
  // makes it load and place a held weapon again for the new model.
  FindBones();
  RefreshWeapon();
  Body->SetScale({1, 1, 1});
  Body->SetTranslation({0, 0, 0});
  // Without this PlayBase could take the old model's clip for the one already running and start
  // nothing. The action time is cleared too, because RefreshAnimation does nothing while it is
  // above 0.
  AnimationName.clear();
  ActionTimeLeft = 0;
  RefreshAnimation();
}

// Needs ModelScene to exist. Old bone pointers are dropped first, since they belong to the model
// shown before.
void TTacticalUnit::FindBones() {
  HandBone = nullptr;
  GripBone = nullptr;
  WeaponId.clear();
  TX3DRootNode* RootNode = ModelScene->RootNode();
  // A missing node gives null instead of an exception, and a scene without a root counts as having
  // no bones.
  const auto Has = [RootNode](const char* NodeName) {
    return RootNode && RootNode->FindNodeByName(TX3DNode::StaticClassInfo(), NodeName, {fnNilOnMissing});
  };
  if (Has("hand_r")) {
    // Every model its own prefix, so that the bones of two units never share a name.
    const std::string Prefix = "u" + std::to_string(BonePrefixCounter++) + "_";
    // Set before the transforms are exposed, so that the new children carry it, for example
    // "u7_hand_r", the name compared in the loop below.
    ModelScene->SetExposeTransformsPrefix(Prefix);
    const bool WithGrip = Has("weapon_grip");
    TTavrelStringList Names{"hand_r"};
    if (WithGrip) Names.Add("weapon_grip");
    ModelScene->SetExposeTransforms(Names);
    // (A grip child of a model before may still be there: only this model's bones count.)
    for (int I = 0; I < ModelScene->Count(); ++I) {
      TTavrelTransform* Child = ModelScene->Items(I);
      if (!Child) continue;
      if (Child->Name() == Prefix + "hand_r") HandBone = Child;
      if (WithGrip && Child->Name() == Prefix + "weapon_grip") GripBone = Child;
    }
  } else {
    // With no "hand_r" nothing is exposed and HandBone stays null, so RefreshWeapon returns at
    // once.
    ModelScene->SetExposeTransforms(TTavrelStringList());
  }
  // A weapon of the model before moves to the new hand (or waits, unseen, for a model with one).
  if (WeaponHolder) {
    if (TTavrelTransform* Old = WeaponHolder->UncheckedParent()) Old->Remove(WeaponHolder);
    // The holder is now on the hand or nowhere; AttachWeapon compares against this flag to decide
    // whether to move it.
    WeaponOnGrip = false;
    if (HandBone) HandBone->Add(WeaponHolder);
  }
}

// ---------------------------------------------------------------------------------------------
// The weapon

void TTacticalUnit::RefreshWeapon() {
  if (!HasModel || !HandBone) return;
  const TItemDef* Def = nullptr;
  // A dead unit, or one without a character, leaves Def null, which hides the weapon below.
  if (IsAlive() && Character) {
    const TInventoryItem* Item = Character->RangedWeapon();
    // The main hand counts only when there is no usable ranged weapon.
    if (!Item || !Item->Def) Item = Character->MainHandWeapon();
    if (Item) Def = Item->Def;
  }
  const std::string Id = Def ? Def->Id : std::string();
  // An unchanged weapon ends the work here, so repeated calls do not load the model again.
  if (Id == WeaponId) return;
  WeaponId = Id;
  const int32_t OldGripKind = GripKind;
  const std::string Url = ItemModelUrl(Def);
  WeaponModelName = Url.empty() ? std::string() : WeaponModelNameOf(Url);
  // An item without a model file also counts as grip 0, so the clips match the empty hand that is
  // seen.
  GripKind = Url.empty() ? 0 : WeaponGripKind(Def);

  if (!Url.empty()) {
    TComponent* O = VisualOwner();
    if (!WeaponHolder) {
      WeaponHolder = new TTavrelTransform(O);
      HandBone->Add(WeaponHolder);
      WeaponOnGrip = false;
    }
    if (!WeaponScene) {
      WeaponScene = new TTavrelScene(O);
      WeaponScene->SetCastShadows(false);
      WeaponScene->SetPickable(false);
      WeaponScene->SetCache(true);
      WeaponHolder->Add(WeaponScene);
    }
    try {
      WeaponScene->Load(Url);
      WeaponScene->SetExists(true);
      // WeaponModelName and GripKind are already those of the new weapon; AttachWeapon reads both,
      // and measures the model just loaded.
      AttachWeapon(WeaponOnGrip);
    } catch (const std::exception& E) {
      LogWarning("Units", "Zbraň " + UrlForDisplay(Url) + " nejde načíst: " + E.what());
      WeaponScene->SetExists(false);
    }
  } else if (WeaponScene) {
    // The scene is hidden, not deleted, so that the next weapon can use it.
    WeaponScene->SetExists(false);
  }

  // Clips differ by grip.
  if (GripKind != OldGripKind && ActionTimeLeft <= 0) {
    // The base name is still the same, so it must be cleared or PlayBase would ignore the call.
    // During an action this is not needed: the action's name differs from the base, and the next
    // refresh resolves the clip with the new grip.
    AnimationName.clear();
    RefreshAnimation();
  }
}

// Called after each clip change and each weapon load. ToGrip says whether the clip has a grip
// part, but the model must also have a grip bone and the weapon a grip kind of 1 to 3.
void TTacticalUnit::AttachWeapon(bool ToGrip) {
  if (!WeaponHolder || !WeaponScene) return;
  bool OnGrip = ToGrip && GripBone && GripKind >= 1 && GripKind <= 3;
  // A melee weapon goes to the grip only for the clips made for it.
  if (OnGrip && GripKind == 3 && ClipName.find("@melee") == std::string::npos) OnGrip = false;
  if (OnGrip != WeaponOnGrip) {
    TTavrelTransform* Target = OnGrip ? GripBone : HandBone;
    if (Target) {
      // Taken from its old parent before it is added to the new one, so that the holder does not
      // hang in two places.
      if (TTavrelTransform* Old = WeaponHolder->UncheckedParent()) Old->Remove(WeaponHolder);
      Target->Add(WeaponHolder);
      WeaponOnGrip = OnGrip;
    }
  }

  const TBox3D Box = WeaponScene->LocalBoundingBox();
  // The weapon's length is its size along Z. An empty box counts as 0, which leaves no forward
  // shift from the default rows.
  const float Length = Box.IsEmpty() ? 0.0f : Box.SizeZ();
  const TGripDefault& Row = GripDefaults[static_cast<size_t>(std::clamp(GripKind, 0, 3))];
  if (WeaponOnGrip) {
    WeaponHolder->SetRotation({0, 0, 1, 0});
    float Forward, Up;
    // Offsets from grips.json are used as distances, while the default Forward is a share of the
    // length: 0.25 of a weapon 0.8 long moves it by 0.2. On the grip bone the shift goes towards
    // negative Z.
    if (GripOffsets(WeaponModelName, Forward, Up))
      WeaponScene->SetTranslation({0, Up, -Forward});
    else
      WeaponScene->SetTranslation({0, Row.Up, -Row.Forward * Length});
  } else {
    // On the hand bone the holder itself is turned by the row's axis and angle, and the shift goes
    // towards positive Z. The offsets of grips.json play no part here.
    WeaponHolder->SetRotation({Row.AxisX, Row.AxisY, Row.AxisZ, Row.Angle});
    WeaponScene->SetTranslation({0, Row.Up, Row.Forward * Length});
  }
}

}  // namespace quillan
