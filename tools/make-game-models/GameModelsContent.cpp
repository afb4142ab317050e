// What the models show: a blocky soldier on a skeleton of nine bones with its clips, the weapons
// held at their grip (pointing along +Z), the furniture, and the terrain tiles of the three era
// folders with the pictures of their ground.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "GameModelsBuilder.h"

namespace gamemodels {

using tavrel::TRGBImage;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// ---------------------------------------------------------------------------------------------
// The figure

// The bones, each with its parent and its place in the bind pose (the figure stands on the origin
// and looks along +Z, so its right hand is on -X).
enum TBone : int32_t { bnHips, bnSpine, bnHead, bnArmL, bnArmR, bnHandR, bnWeaponGrip, bnLegL, bnLegR, BoneCount };
// A parent stands before its children in the table, because Figure looks up the parent's node
// while it creates the child.
struct TBoneDef {
  const char* Name;
  int32_t Parent;
  TVector3 Position;  // in the model, not relative to the parent
};
// The rows follow the order of TBone, whose values index this table. The grip hangs on the spine,
// so turning an arm leaves a held weapon in place while turning the spine carries it along; the
// right hand follows its arm.
constexpr TBoneDef Bones[BoneCount] = {
    {"hips", -1, {0, 0.95f, 0}},          {"spine", bnHips, {0, 1.05f, 0}},
    {"head", bnSpine, {0, 1.55f, 0}},     {"arm_l", bnSpine, {0.3f, 1.47f, 0}},
    {"arm_r", bnSpine, {-0.3f, 1.47f, 0}}, {"hand_r", bnArmR, {-0.3f, 0.92f, 0.04f}},
    {"weapon_grip", bnSpine, {-0.05f, 1.28f, 0.22f}}, {"leg_l", bnHips, {0.12f, 0.9f, 0}},
    {"leg_r", bnHips, {-0.12f, 0.9f, 0}},
};

// Which clips a figure has: csGame is the full set and the clips of the other stances and actions.
enum TClipSet { csFull, csPlain, csRifle, csGame };

// The colours and the head of a figure: Head 0 a cap, 1 bare with a beard, 2 a closed helmet.
struct TFigureLook {
  // Cloth also colours the closed helmet, and Dark the eyes, cap, hair, belt and boots.
  TVector4 Cloth{0.42f, 0.47f, 0.33f, 1};
  TVector4 Skin{0.86f, 0.68f, 0.54f, 1};
  TVector4 Dark{0.14f, 0.14f, 0.15f, 1};
  int32_t Head = 0;
  // Scales only the torso and hip boxes in X; arms and legs stay where their bones are. At 1.05
  // the torso reaches 0.231 to each side, still inside the arms, which begin at 0.245.
  float Width = 1;  // the body's breadth (women a little narrower)
};

// Refers to the builder of the figure being made, so it must not outlive it. Nodes is indexed by
// TBone and holds -1 for a bone the figure lacks; it has to be filled before the first Turn or
// Hips.
struct TFigureAnimator {
  TModelBuilder& B;
  std::vector<int64_t> Nodes;

  // A clip turning bones about their X axis (forward and back) and moving the hips.
  int64_t Clip(const std::string& Name) { return B.Animation(Name); }
  // Needs as many Angles as Times. The bones have no turn of their own in the bind pose, so angle
  // 0 is that pose. About X, a negative angle swings a hanging arm or leg forward (+Z) and a
  // positive one back, while a positive angle bends the upright spine or head forward.
  void Turn(int64_t A, TBone Bone, const TVector3& Axis, const std::vector<float>& Times,
            const std::vector<float>& Angles) {
    std::vector<TVector4> R;
    for (const float Angle : Angles) R.push_back(AxisAngle(Axis, Angle));
    B.Channel(A, Nodes[Bone], Times, R);
  }
  // A translation key replaces the node's place, so the offsets are added to the bind position
  // first: an offset of 0.04 in Y becomes the key 0.99. Without that the figure would sink to the
  // ground.
  void Hips(int64_t A, const std::vector<float>& Times, const std::vector<TVector3>& Offsets) {
    std::vector<TVector3> T;
    for (const TVector3& O : Offsets) T.push_back({Bones[bnHips].Position.X + O.X, Bones[bnHips].Position.Y + O.Y,
                                                    Bones[bnHips].Position.Z + O.Z});
    B.Channel(A, Nodes[bnHips], Times, T);
  }
};

// As the figure looks along +Z, a turn about X nods or swings, one about Y looks aside and one
// about Z leans sideways.
constexpr TVector3 AxisX{1, 0, 0}, AxisY{0, 1, 0}, AxisZ{0, 0, 1};

// Standing still, breathing; the variants ("_b", "_c") look around or shift their weight.
void IdleClips(TFigureAnimator& F, const std::string& Suffix, float ArmR, float ArmL, bool Variants) {
  // The three times fit three values in each list below. First and last values are equal, so the
  // clip repeats without a jump.
  const std::vector<float> T = {0, 1.2f, 2.4f};
  int64_t A = F.Clip("idle" + Suffix);
  F.Turn(A, bnSpine, AxisZ, T, {0, 0.03f, 0});
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR - 0.04f, ArmR});
  // Moves against the right arm, by the same 0.04 with the opposite sign, around whatever pose the
  // stance gives.
  F.Turn(A, bnArmL, AxisX, T, {ArmL, ArmL + 0.04f, ArmL});
  if (!Variants) return;
  // The variant letter goes before the stance suffix, so a suffix of "@rifle" would give
  // "idle_b@rifle".
  A = F.Clip("idle_b" + Suffix);
  F.Turn(A, bnHead, AxisY, T, {0, 0.35f, 0});
  // Equal keys hold the arm in the stance's pose. Without this track the clip would say nothing
  // about the arm, and a raised arm would drop to the bind pose.
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR, ArmR});
  A = F.Clip("idle_c" + Suffix);
  F.Hips(A, T, {{0, 0, 0}, {0.03f, -0.01f, 0}, {0, 0, 0}});
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR, ArmR});
}

// A step cycle of 0.8 s: the hips bob twice (piecewise linear, 4 cm), legs and the left arm swing.
void WalkClip(TFigureAnimator& F, const std::string& Name, float ArmR) {
  // Quarter steps of the cycle; each list of the clip has five values to match, the last repeating
  // the first so that it loops.
  const std::vector<float> T = {0, 0.2f, 0.4f, 0.6f, 0.8f};
  const int64_t A = F.Clip(Name);
  F.Hips(A, T, {{0, 0, 0}, {0, 0.04f, 0}, {0, 0, 0}, {0, 0.04f, 0}, {0, 0, 0}});
  // At 0.2 s the left leg is forward (-0.5), the right leg back (0.5) and the left arm back (0.4),
  // so arm and leg of one side swing against each other. At 0.6 s all three are reversed.
  F.Turn(A, bnLegL, AxisX, T, {0, -0.5f, 0, 0.5f, 0});
  F.Turn(A, bnLegR, AxisX, T, {0, 0.5f, 0, -0.5f, 0});
  F.Turn(A, bnArmL, AxisX, T, {0, 0.4f, 0, -0.4f, 0});
  // The right arm does not swing: it keeps the angle that holds the weapon, 0 for an empty hand or
  // -0.7 with a rifle.
  F.Turn(A, bnArmR, AxisX, T, {ArmR, ArmR, ArmR, ArmR, ArmR});
}

// Aims (the right arm up) and fires: a recoil at 0.2 s.
void ShootClip(TFigureAnimator& F, const std::string& Name) {
  const int64_t A = F.Clip(Name);
  // The arm rises from -0.6 to -1.5, almost level, kicks up to -1.7 at the 0.25 s key and settles
  // until 0.6 s. It starts and ends at -0.6, half raised, not in the bind pose.
  F.Turn(A, bnArmR, AxisX, {0, 0.15f, 0.25f, 0.6f, 0.8f}, {-0.6f, -1.5f, -1.7f, -1.5f, -0.6f});
  // The left arm has fewer keys and its own times, since it takes no part in the recoil. Each
  // track is free to use other times than its neighbours.
  F.Turn(A, bnArmL, AxisX, {0, 0.15f, 0.6f, 0.8f}, {0, -1.2f, -1.2f, 0});
}

// Writes 14 clips. Names with "@" are those of a stance, and only the plain idle gets its two
// variants. The clips find their bones through F.Nodes, and none of them turns the weapon grip.
void FullClips(TFigureAnimator& F) {
  IdleClips(F, "", 0, 0, true);
  IdleClips(F, "@pistol", -1.3f, 0, false);
  IdleClips(F, "@rifle", -0.7f, -0.9f, false);
  WalkClip(F, "walk", 0);
  int64_t A = F.Clip("run");
  // The hips bob 7 cm and stay 5 cm forward for the whole cycle, going with the lean of the spine
  // below.
  F.Hips(A, {0, 0.15f, 0.3f, 0.45f, 0.6f}, {{0, 0, 0.05f}, {0, 0.07f, 0.05f}, {0, 0, 0.05f}, {0, 0.07f, 0.05f}, {0, 0, 0.05f}});
  // Two equal keys at the start and end of the clip are enough to hold a pose throughout.
  F.Turn(A, bnSpine, AxisX, {0, 0.6f}, {0.2f, 0.2f});
  F.Turn(A, bnLegL, AxisX, {0, 0.15f, 0.3f, 0.45f, 0.6f}, {0, -0.8f, 0, 0.8f, 0});
  F.Turn(A, bnLegR, AxisX, {0, 0.15f, 0.3f, 0.45f, 0.6f}, {0, 0.8f, 0, -0.8f, 0});
  // Down on the right knee.
  A = F.Clip("kneel_idle");
  // A leg is a single bone without a knee, so kneeling is made of three parts: the hips come down
  // from 0.95 to 0.55, the left leg turns almost level to the front and the right leg tilts back.
  F.Hips(A, {0, 2.0f}, {{0, -0.4f, 0}, {0, -0.4f, 0}});
  F.Turn(A, bnLegL, AxisX, {0, 2.0f}, {-1.5f, -1.5f});
  F.Turn(A, bnLegR, AxisX, {0, 2.0f}, {0.6f, 0.6f});
  F.Turn(A, bnSpine, AxisZ, {0, 1.0f, 2.0f}, {0, 0.02f, 0});
  ShootClip(F, "shoot");
  A = F.Clip("melee@melee");
  // The arm takes 0.3 s to rise to -2.4, above the shoulder, and only 0.2 s to come down to -0.3,
  // which makes the blow faster than its wind-up. The twist of the spine turns over at the same
  // keys.
  F.Turn(A, bnArmR, AxisX, {0, 0.3f, 0.5f, 0.9f}, {0, -2.4f, -0.3f, 0});
  F.Turn(A, bnSpine, AxisY, {0, 0.3f, 0.5f, 0.9f}, {0, 0.4f, -0.3f, 0});
  A = F.Clip("hit");
  F.Turn(A, bnSpine, AxisX, {0, 0.1f, 0.5f}, {0, -0.35f, 0});
  // The head hangs on the spine, so its turn adds to the spine's: at 0.1 s it is tipped back by
  // 0.35 + 0.3 = 0.65 radians.
  F.Turn(A, bnHead, AxisX, {0, 0.1f, 0.5f}, {0, -0.3f, 0});
  A = F.Clip("reload");
  // The hand stays up from 0.4 to 0.8 s through two equal keys, while the head looks down at it
  // from 0.4 s on.
  F.Turn(A, bnArmL, AxisX, {0, 0.4f, 0.8f, 1.2f}, {0, -0.9f, -0.9f, 0});
  F.Turn(A, bnHead, AxisX, {0, 0.4f, 1.2f}, {0, 0.3f, 0});
  A = F.Clip("throw");
  // The keys 2.2 and -1.6 lie 3.8 radians apart, more than half a turn. By glTF's shortest-path
  // interpolation the arm therefore goes the other way, 2.48 radians up from behind, over the head
  // and down to the front. Keys less than Pi apart would swing it past the hip instead.
  F.Turn(A, bnArmR, AxisX, {0, 0.4f, 0.6f, 0.9f}, {0, 2.2f, -1.6f, 0});
  // Falls backwards and lies on the back.
  A = F.Clip("die");
  // The hips end 0.95 - 0.78 = 0.17 above the ground, about the half depth of a body lying down.
  F.Hips(A, {0, 0.6f, 1.2f}, {{0, 0, 0}, {0, -0.5f, -0.3f}, {0, -0.78f, -0.5f}});
  // The other bones all descend from the hips, so this one track lays the whole figure down. It
  // goes through -0.8 on the way, in step with the sinking hips.
  F.Turn(A, bnHips, AxisX, {0, 0.6f, 1.2f}, {0, -0.8f, -Pi / 2});
}

// The clips of the other stances and actions, for the game's own figures.
void GameClips(TFigureAnimator& F) {
  // The full set comes first and 13 more clips follow, so a change in FullClips also reaches the
  // game's figures.
  FullClips(F);
  // Stands beside "melee@melee" from the full set, under another name and with a shorter reach of
  // the arm.
  int64_t A = F.Clip("melee");  // unarmed: a straight punch
  F.Turn(A, bnArmR, AxisX, {0, 0.2f, 0.35f, 0.7f}, {0, -1.2f, -1.6f, 0});
  F.Turn(A, bnSpine, AxisY, {0, 0.2f, 0.35f, 0.7f}, {0, 0.3f, -0.2f, 0});
  A = F.Clip("kneel_walk");
  // Starts and ends at the same hip height and leg angles as "kneel_idle", so that the two clips
  // join. In between, the hips rise 3 cm and the right leg comes forward a little.
  F.Hips(A, {0, 0.4f, 0.8f}, {{0, -0.4f, 0}, {0, -0.37f, 0}, {0, -0.4f, 0}});
  F.Turn(A, bnLegL, AxisX, {0, 0.8f}, {-1.5f, -1.5f});
  F.Turn(A, bnLegR, AxisX, {0, 0.4f, 0.8f}, {0.6f, 0.4f, 0.6f});
  // Lying on the belly: the whole body turned forward about the hips.
  A = F.Clip("prone_idle");
  // Leaves the hips 0.15 above the ground. The positive quarter turn below then points the head
  // toward +Z with the face down, the opposite of the turn in "die".
  F.Hips(A, {0, 2.0f}, {{0, -0.8f, 0.1f}, {0, -0.8f, 0.1f}});
  F.Turn(A, bnHips, AxisX, {0, 2.0f}, {Pi / 2, Pi / 2});
  // Bends the head back against the body's quarter turn, leaving 1.57 - 0.9 = 0.67 radians, so
  // that the figure looks ahead instead of into the ground.
  F.Turn(A, bnHead, AxisX, {0, 2.0f}, {-0.9f, -0.9f});
  // Past the shoulder, so that the arm reaches ahead of the lying body.
  F.Turn(A, bnArmR, AxisX, {0, 2.0f}, {-2.6f, -2.6f});
  A = F.Clip("prone_crawl");
  F.Hips(A, {0, 0.5f, 1.0f}, {{0, -0.8f, 0.1f}, {0.04f, -0.8f, 0.1f}, {0, -0.8f, 0.1f}});
  F.Turn(A, bnHips, AxisX, {0, 1.0f}, {Pi / 2, Pi / 2});
  F.Turn(A, bnHead, AxisX, {0, 1.0f}, {-0.9f, -0.9f});
  // The arms alternate between -2.8 and -2.3: when one is stretched out the other is drawn in. The
  // hips sway 4 cm sideways with them.
  F.Turn(A, bnArmR, AxisX, {0, 0.5f, 1.0f}, {-2.8f, -2.3f, -2.8f});
  F.Turn(A, bnArmL, AxisX, {0, 0.5f, 1.0f}, {-2.3f, -2.8f, -2.3f});
  A = F.Clip("kneel_die");
  // Begins at the kneeling height and ends in the same position and turn as "die", so a body lies
  // alike whichever of the two clips played.
  F.Hips(A, {0, 0.5f, 1.0f}, {{0, -0.4f, 0}, {0, -0.6f, -0.2f}, {0, -0.78f, -0.5f}});
  F.Turn(A, bnHips, AxisX, {0, 0.5f, 1.0f}, {0, -0.8f, -Pi / 2});
  A = F.Clip("prone_die");
  // The body already lies down, so it only settles by 2 cm while the head drops from -0.9 to 0.
  F.Hips(A, {0, 0.6f}, {{0, -0.8f, 0.1f}, {0, -0.82f, 0.1f}});
  F.Turn(A, bnHips, AxisX, {0, 0.6f}, {Pi / 2, Pi / 2});
  F.Turn(A, bnHead, AxisX, {0, 0.6f}, {-0.9f, 0});
  // Both arms raised, then thrown forward.
  A = F.Clip("cast");
  F.Turn(A, bnArmR, AxisX, {0, 0.4f, 0.7f, 1.0f}, {0, -2.6f, -1.4f, 0});
  F.Turn(A, bnArmL, AxisX, {0, 0.4f, 0.7f, 1.0f}, {0, -2.6f, -1.4f, 0});
  A = F.Clip("use_item");
  // The hand is held up from 0.3 to 0.8 s with the head bent toward it; both use the same times.
  F.Turn(A, bnArmR, AxisX, {0, 0.3f, 0.8f, 1.1f}, {0, -1.3f, -1.3f, 0});
  F.Turn(A, bnHead, AxisX, {0, 0.3f, 0.8f, 1.1f}, {0, 0.3f, 0.3f, 0});
  A = F.Clip("fall");
  // The hips dip by 0.3 while both legs swing forward, and all three are back in the bind pose at
  // 0.5 s.
  F.Hips(A, {0, 0.2f, 0.5f}, {{0, 0, 0}, {0, -0.3f, 0}, {0, 0, 0}});
  F.Turn(A, bnLegL, AxisX, {0, 0.2f, 0.5f}, {0, -0.9f, 0});
  F.Turn(A, bnLegR, AxisX, {0, 0.2f, 0.5f}, {0, -0.9f, 0});
  // Four clips with the same keys, which differ only in name. They return to the bind pose and do
  // not carry the figure up or across: any height or distance has to come from whoever moves the
  // unit.
  for (const char* Name : {"climb", "vault", "jump", "drop"}) {
    A = F.Clip(Name);
    F.Hips(A, {0, 0.3f, 0.6f}, {{0, 0, 0}, {0, 0.15f, 0}, {0, 0, 0}});
    F.Turn(A, bnArmR, AxisX, {0, 0.3f, 0.6f}, {0, -2.4f, 0});
    F.Turn(A, bnArmL, AxisX, {0, 0.3f, 0.6f}, {0, -2.4f, 0});
    F.Turn(A, bnLegL, AxisX, {0, 0.3f, 0.6f}, {0, -1.0f, 0});
  }
}

// For a figure without a weapon grip: no stance suffixes, and both arms hang down outside the
// shot.
void PlainClips(TFigureAnimator& F) {
  IdleClips(F, "", 0, 0, false);
  WalkClip(F, "walk", 0);
  ShootClip(F, "shoot");
}

// Every clip here has the "@rifle" suffix, so a figure with this set has no plain "idle", "walk"
// or "shoot". The base angle -0.7 is the same in standing and walking, which keeps the weapon arm
// still between the two.
void RifleClips(TFigureAnimator& F) {
  IdleClips(F, "@rifle", -0.7f, -0.9f, false);
  WalkClip(F, "walk@rifle", -0.7f);
  ShootClip(F, "shoot@rifle");
}

// Builds in the order the parts depend on each other: materials, bones, boxes, skin, then clips.
// Bones have to come first because the boxes need joint numbers and the clips need node indices.
// WithGrip false leaves out the one bone that no box uses.
std::string Figure(TClipSet Clips, bool WithGrip, const TFigureLook& Look = {}) {
  TModelBuilder B;
  const int64_t Cloth = B.Material("Cloth", Look.Cloth);
  const int64_t Skin = B.Material("Skin", Look.Skin);
  const int64_t Dark = B.Material("Dark", Look.Dark);

  // The common parent of the bones and of the body, and the only root of the scene.
  const int64_t Armature = B.Node("Armature", {0, 0, 0});
  TFigureAnimator F{B, {}};
  std::vector<int64_t> Joints;
  std::vector<TVector3> BindPositions;
  for (int32_t I = 0; I < BoneCount; ++I) {
    const TBoneDef& Bone = Bones[I];
    if (I == bnWeaponGrip && !WithGrip) {
      // The placeholder keeps Nodes in step with TBone, so that the legs after it are still found
      // by their own values. Joints and BindPositions get no entry, which is why joint numbers
      // differ from bone numbers in such a figure.
      F.Nodes.push_back(-1);
      continue;
    }
    const TVector3 ParentPosition = Bone.Parent >= 0 ? Bones[Bone.Parent].Position : TVector3{0, 0, 0};
    // A node is placed relative to its parent, while the table has places in the model. The spine
    // becomes 1.05 - 0.95 = 0.1 above the hips, and the right hand (0, -0.55, 0.04) from its arm.
    const TVector3 Local{Bone.Position.X - ParentPosition.X, Bone.Position.Y - ParentPosition.Y,
                         Bone.Position.Z - ParentPosition.Z};
    F.Nodes.push_back(B.Node(Bone.Name, Local, Bone.Parent >= 0 ? F.Nodes[Bone.Parent] : Armature));
    Joints.push_back(F.Nodes.back());
    BindPositions.push_back(Bone.Position);
  }
  // Skin joint indices of the bones (the grip, when absent, shifts the legs).
  const auto J = [WithGrip](TBone Bone) { return static_cast<int32_t>(Bone) - (!WithGrip && Bone > bnWeaponGrip); };

  // One part for each material, so the mesh has three primitives. The index chooses the colour
  // below: 0 cloth, 1 skin, 2 dark.
  std::vector<TBoxPart> Parts(3);
  Parts[0].Material = Cloth;
  Parts[1].Material = Skin;
  Parts[2].Material = Dark;
  // The torso reaches from 0.97 to 1.47 and the hip box below it from 0.85 to 1.01. The overlap of
  // 4 cm keeps the waist closed when the spine turns.
  Parts[0].AddBox({0, 1.22f, 0}, {0.44f * Look.Width, 0.5f, 0.24f}, J(bnSpine));
  Parts[0].AddBox({0, 0.93f, 0}, {0.4f * Look.Width, 0.16f, 0.22f}, J(bnHips));
  Parts[0].AddBox({0.3f, 1.2f, 0}, {0.11f, 0.52f, 0.11f}, J(bnArmL));
  Parts[0].AddBox({-0.3f, 1.2f, 0}, {0.11f, 0.52f, 0.11f}, J(bnArmR));
  // The leg spans 0.1 to 0.9, its top at the bone, so it swings about its upper end. The boot
  // fills the 0.1 below it.
  Parts[0].AddBox({0.12f, 0.5f, 0}, {0.15f, 0.8f, 0.16f}, J(bnLegL));
  Parts[0].AddBox({-0.12f, 0.5f, 0}, {0.15f, 0.8f, 0.16f}, J(bnLegR));
  Parts[1].AddBox({0, 1.67f, 0}, {0.22f, 0.24f, 0.24f}, J(bnHead));
  // There is no bone for the left hand, so it is fixed to the left arm; the right hand has a bone
  // of its own.
  Parts[1].AddBox({0.3f, 0.9f, 0}, {0.09f, 0.09f, 0.09f}, J(bnArmL));
  Parts[1].AddBox({-0.3f, 0.9f, 0.03f}, {0.09f, 0.09f, 0.09f}, J(bnHandR));
  // The head's front is at Z 0.12, so the eyes, 0.02 deep around that plane, stand out by 1 cm.
  // Flush with the face, they would flicker against it.
  if (Look.Head == 0) {  // eyes and a cap
    Parts[2].AddBox({0, 1.69f, 0.12f}, {0.17f, 0.05f, 0.02f}, J(bnHead));
    Parts[2].AddBox({0, 1.8f, 0}, {0.24f, 0.05f, 0.26f}, J(bnHead));
  } else if (Look.Head == 1) {  // eyes, hair and a beard
    Parts[2].AddBox({0, 1.69f, 0.12f}, {0.17f, 0.04f, 0.02f}, J(bnHead));
    Parts[2].AddBox({0, 1.78f, -0.02f}, {0.23f, 0.07f, 0.24f}, J(bnHead));
    Parts[2].AddBox({0, 1.58f, 0.1f}, {0.2f, 0.1f, 0.06f}, J(bnHead));
  } else {  // a closed helmet with a visor slit
    // Any Head other than 0 and 1 ends here. The helmet is larger than the head box on each side
    // and hides it, and it is drawn in the cloth's colour; the visor stands 5 mm out of its front.
    Parts[0].AddBox({0, 1.7f, 0}, {0.26f, 0.3f, 0.27f}, J(bnHead));
    Parts[2].AddBox({0, 1.7f, 0.135f}, {0.2f, 0.03f, 0.01f}, J(bnHead));
  }
  // Set 3 cm forward of the leg, so that the toes show which way the figure looks.
  Parts[2].AddBox({0.12f, 0.05f, 0.03f}, {0.16f, 0.1f, 0.24f}, J(bnLegL));
  Parts[2].AddBox({-0.12f, 0.05f, 0.03f}, {0.16f, 0.1f, 0.24f}, J(bnLegR));
  Parts[2].AddBox({0, 1.06f, 0}, {0.45f, 0.05f, 0.25f}, J(bnSpine));

  const int64_t Body = B.Node("Body", {0, 0, 0}, Armature);
  // The boxes are already in model coordinates and the body node stays at the origin; the skin
  // moves the vertices from there.
  B.D.Nodes[Body]->Mesh = B.Mesh("BodyMesh", Parts, true);
  B.D.Nodes[Body]->Skin = B.Skin(Joints, BindPositions);

  switch (Clips) {
    case csFull: FullClips(F); break;
    case csPlain: PlainClips(F); break;
    case csRifle: RifleClips(F); break;
    case csGame: GameClips(F); break;
  }
  return B.Binary();
}

// ---------------------------------------------------------------------------------------------
// Animals: four legs on a horizontal body, looking along +Z.

struct TAnimalLook {
  // Also the file's name: a kind "wolf" becomes "models/units/wolf.glb".
  const char* Kind;
  float Length, Height, Breadth;  // the body; Height is the top of the back
  // Dark colours the muzzle, the ears, the feet and whatever Extra adds.
  TVector4 Coat, Dark;
  int32_t Extra;  // 0 none, 1 antlers, 2 horns, 3 mane, 4 long neck, 5 bushy tail
};

// One unit file comes from each row. The remaining measures are derived in Animal from length,
// height and breadth, so a new animal of this build needs only a row here.
constexpr TAnimalLook AnimalLooks[] = {
    {"deer", 1.1f, 1.05f, 0.32f, {0.6f, 0.42f, 0.26f, 1}, {0.3f, 0.2f, 0.12f, 1}, 0},
    {"stag", 1.25f, 1.2f, 0.36f, {0.55f, 0.38f, 0.22f, 1}, {0.3f, 0.2f, 0.12f, 1}, 1},
    {"wolf", 0.95f, 0.7f, 0.26f, {0.48f, 0.47f, 0.45f, 1}, {0.22f, 0.22f, 0.22f, 1}, 5},
    {"fox", 0.7f, 0.45f, 0.2f, {0.8f, 0.42f, 0.16f, 1}, {0.25f, 0.15f, 0.1f, 1}, 5},
    {"husky", 0.85f, 0.6f, 0.26f, {0.72f, 0.72f, 0.74f, 1}, {0.2f, 0.2f, 0.22f, 1}, 5},
    {"shiba", 0.65f, 0.45f, 0.22f, {0.82f, 0.55f, 0.28f, 1}, {0.3f, 0.2f, 0.12f, 1}, 5},
    {"donkey", 1.15f, 1.1f, 0.4f, {0.52f, 0.5f, 0.48f, 1}, {0.2f, 0.19f, 0.18f, 1}, 3},
    {"alpaca", 1.0f, 1.0f, 0.38f, {0.9f, 0.85f, 0.74f, 1}, {0.3f, 0.26f, 0.2f, 1}, 4},
    {"bull", 1.6f, 1.35f, 0.62f, {0.25f, 0.17f, 0.12f, 1}, {0.1f, 0.08f, 0.07f, 1}, 2},
    {"cow", 1.55f, 1.3f, 0.58f, {0.88f, 0.86f, 0.82f, 1}, {0.15f, 0.13f, 0.12f, 1}, 2},
    {"horse", 1.6f, 1.5f, 0.45f, {0.45f, 0.28f, 0.16f, 1}, {0.12f, 0.08f, 0.06f, 1}, 3},
    {"horse_white", 1.6f, 1.5f, 0.45f, {0.9f, 0.9f, 0.88f, 1}, {0.55f, 0.55f, 0.55f, 1}, 3},
};

// The order is shared by the tables of places, parents and names in Animal. As no bone is ever
// left out, these values are also the joint numbers, without the shift that Figure needs.
enum TAnimalBone : int32_t { abHips, abSpine, abHead, abLegFL, abLegFR, abLegBL, abLegBR, AnimalBoneCount };

// Shapes, skeleton and clips are all worked out from the look, by the same steps as in Figure:
// bones first, then boxes on their joints, then the skin and the clips.
std::string Animal(const TAnimalLook& L) {
  TModelBuilder B;
  const int64_t Coat = B.Material("Coat", L.Coat);
  const int64_t Dark = B.Material("Dark", L.Dark);
  // The legs take 55 % of the height and the trunk the rest. A deer of 1.05 gets legs of 0.5775
  // and a trunk of 0.4725 with its centre at 0.814.
  const float Leg = L.Height * 0.55f, BodyH = L.Height - Leg, Half = L.Length / 2;
  const float Y = Leg + BodyH / 2;  // the body's centre
  const TVector3 Pos[AnimalBoneCount] = {{0, Y, -Half * 0.6f},         {0, Y, Half * 0.5f},
                                         {0, L.Height, Half + 0.05f},  {L.Breadth * 0.35f, Leg, Half * 0.75f},
                                         {-L.Breadth * 0.35f, Leg, Half * 0.75f}, {L.Breadth * 0.35f, Leg, -Half * 0.75f},
                                         {-L.Breadth * 0.35f, Leg, -Half * 0.75f}};
  // The head and the front legs hang on the spine, the back legs on the hips, so a turn of the
  // spine moves only the front of the animal. Parents stand before their children, as the loop
  // below looks up nodes it has already made.
  const int32_t Parent[AnimalBoneCount] = {-1, abHips, abSpine, abSpine, abSpine, abHips, abHips};
  const char* Names[AnimalBoneCount] = {"hips", "spine", "head", "leg_fl", "leg_fr", "leg_bl", "leg_br"};
  const int64_t Armature = B.Node("Armature", {0, 0, 0});
  std::vector<int64_t> Nodes, Joints;
  std::vector<TVector3> Bind;
  for (int32_t I = 0; I < AnimalBoneCount; ++I) {
    const TVector3 P = Parent[I] >= 0 ? Pos[Parent[I]] : TVector3{0, 0, 0};
    Nodes.push_back(B.Node(Names[I], {Pos[I].X - P.X, Pos[I].Y - P.Y, Pos[I].Z - P.Z},
                           Parent[I] >= 0 ? Nodes[Parent[I]] : Armature));
    Joints.push_back(Nodes.back());
    Bind.push_back(Pos[I]);
  }
  std::vector<TBoxPart> Parts(2);
  Parts[0].Material = Coat;
  Parts[1].Material = Dark;
  // The rear box covers -0.5 to 0.05 of the length and the front box -0.025 to 0.425, so they
  // overlap where the body bends. The front one is 5 % broader and higher, which keeps their faces
  // from lying in one plane.
  Parts[0].AddBox({0, Y, -Half * 0.45f}, {L.Breadth, BodyH, L.Length * 0.55f}, abHips);
  Parts[0].AddBox({0, Y, Half * 0.4f}, {L.Breadth * 1.05f, BodyH * 1.05f, L.Length * 0.45f}, abSpine);
  // Only the long neck differs in length. The neck box starts 0.15 below the back and ends at the
  // head's centre for either value, so it never leaves a gap.
  const float NeckH = L.Extra == 4 ? 0.45f : 0.2f;
  Parts[0].AddBox({0, L.Height + NeckH / 2 - 0.1f, Half}, {L.Breadth * 0.45f, NeckH + 0.1f, 0.18f}, abHead);
  // Muzzle, ears, antlers and horns are placed from this point and rise with it: at 1.2 for a
  // deer, at 1.0 + 0.45 - 0.05 = 1.4 for an alpaca.
  const TVector3 HeadAt{0, L.Height + NeckH - 0.05f, Half + 0.12f};
  Parts[0].AddBox(HeadAt, {L.Breadth * 0.6f, 0.2f, 0.32f}, abHead);
  Parts[1].AddBox({0, HeadAt.Y - 0.03f, HeadAt.Z + 0.17f}, {L.Breadth * 0.4f, 0.1f, 0.06f}, abHead);  // muzzle
  Parts[1].AddBox({L.Breadth * 0.2f, HeadAt.Y + 0.13f, HeadAt.Z - 0.08f}, {0.05f, 0.1f, 0.04f}, abHead);  // ears
  Parts[1].AddBox({-L.Breadth * 0.2f, HeadAt.Y + 0.13f, HeadAt.Z - 0.08f}, {0.05f, 0.1f, 0.04f}, abHead);
  if (L.Extra == 1)
    for (const float S : {-1.0f, 1.0f}) {
      Parts[1].AddBox({S * 0.12f, HeadAt.Y + 0.3f, HeadAt.Z - 0.1f}, {0.04f, 0.36f, 0.04f}, abHead);
      Parts[1].AddBox({S * 0.2f, HeadAt.Y + 0.42f, HeadAt.Z - 0.1f}, {0.18f, 0.04f, 0.04f}, abHead);
    }
  if (L.Extra == 2)
    for (const float S : {-1.0f, 1.0f})
      Parts[1].AddBox({S * L.Breadth * 0.38f, HeadAt.Y + 0.12f, HeadAt.Z - 0.05f}, {0.16f, 0.05f, 0.05f}, abHead);
  // On the spine, not the head, so the mane stays put when the animal lowers its head.
  if (L.Extra == 3) Parts[1].AddBox({0, L.Height + 0.05f, Half - 0.05f}, {0.05f, 0.2f, 0.3f}, abSpine);
  // The tail starts exactly at the rear end of the body and follows the hips. Animals with another
  // Extra have no tail.
  if (L.Extra == 5) Parts[1].AddBox({0, Y + 0.05f, -Half - 0.15f}, {0.1f, 0.1f, 0.3f}, abHips);
  const int32_t LegBones[4] = {abLegFL, abLegFR, abLegBL, abLegBR};
  for (const int32_t Bone : LegBones) {
    // The lower limit keeps small animals from standing on threads: a fox would get 0.2 × 0.22 =
    // 0.044 and gets 0.06, while a bull has 0.136.
    const float W = std::max(0.06f, L.Breadth * 0.22f);
    // The leg reaches from 0.1 up to its bone, and the foot below fills the 0.1 down to the
    // ground, a tenth wider.
    Parts[0].AddBox({Pos[Bone].X, Leg / 2 + 0.05f, Pos[Bone].Z}, {W, Leg - 0.1f, W}, Bone);
    Parts[1].AddBox({Pos[Bone].X, 0.05f, Pos[Bone].Z}, {W * 1.1f, 0.1f, W * 1.1f}, Bone);
  }
  const int64_t Body = B.Node("Body", {0, 0, 0}, Armature);
  B.D.Nodes[Body]->Mesh = B.Mesh("BodyMesh", Parts, true);
  B.D.Nodes[Body]->Skin = B.Skin(Joints, Bind);

  // Does for this skeleton what TFigureAnimator does for the figure, with the nodes made above.
  // Angle 0 is the bind pose, and a positive turn about X lowers the head, which points to +Z.
  const auto Turn = [&](int64_t A, int32_t Bone, const TVector3& Axis, const std::vector<float>& T,
                        const std::vector<float>& Angles) {
    std::vector<TVector4> R;
    for (const float Angle : Angles) R.push_back(AxisAngle(Axis, Angle));
    B.Channel(A, Nodes[Bone], T, R);
  };
  // Adds the hips' bind position, since the keys replace the node's translation.
  const auto Hips = [&](int64_t A, const std::vector<float>& T, const std::vector<TVector3>& Offsets) {
    std::vector<TVector3> V;
    for (const TVector3& O : Offsets) V.push_back({Pos[abHips].X + O.X, Pos[abHips].Y + O.Y, Pos[abHips].Z + O.Z});
    B.Channel(A, Nodes[abHips], T, V);
  };
  int64_t A = B.Animation("idle");
  Turn(A, abHead, AxisX, {0, 1.5f, 3.0f}, {0, 0.12f, 0});
  A = B.Animation("idle_b");  // grazing
  Turn(A, abHead, AxisX, {0, 1.0f, 2.0f, 3.0f}, {0, 0.9f, 0.9f, 0});
  // Walk and run share their movement and differ only in period and swing; the run's keys lie at
  // 0, 0.125, 0.25, 0.375 and 0.5 s.
  for (const auto& [Name, Period, Swing] : {std::tuple{"walk", 0.8f, 0.45f}, std::tuple{"run", 0.5f, 0.8f}}) {
    const std::vector<float> T = {0, Period / 4, Period / 2, Period * 3 / 4, Period};
    A = B.Animation(Name);
    // The legs move in diagonal pairs, front left with back right, against the other two. At every
    // quarter the pairs are either upright or at opposite ends of their swing.
    Turn(A, abLegFL, AxisX, T, {0, Swing, 0, -Swing, 0});
    Turn(A, abLegBR, AxisX, T, {0, Swing, 0, -Swing, 0});
    Turn(A, abLegFR, AxisX, T, {0, -Swing, 0, Swing, 0});
    Turn(A, abLegBL, AxisX, T, {0, -Swing, 0, Swing, 0});
    Hips(A, T, {{0, 0, 0}, {0, 0.03f, 0}, {0, 0, 0}, {0, 0.03f, 0}, {0, 0, 0}});
  }
  A = B.Animation("melee");  // a lunge with the head
  // The hips carry the whole body 20 cm forward and back again while the head goes down, so the
  // unit ends where it began.
  Hips(A, {0, 0.25f, 0.6f}, {{0, 0, 0}, {0, -0.05f, 0.2f}, {0, 0, 0}});
  Turn(A, abHead, AxisX, {0, 0.25f, 0.6f}, {0, 0.6f, 0});
  A = B.Animation("hit");
  Turn(A, abSpine, AxisZ, {0, 0.1f, 0.5f}, {0, 0.25f, 0});
  A = B.Animation("die");  // falls onto its side
  // Adding -Y to the hips' own height Y leaves half the breadth, so the animal rests on the ground
  // once it has rolled over: a deer ends 0.16 above it.
  Hips(A, {0, 0.8f}, {{0, 0, 0}, {0, -Y + L.Breadth / 2, 0}});
  // A quarter turn about Z brings the -X flank down, and the legs follow because they descend from
  // the hips.
  Turn(A, abHips, AxisZ, {0, 0.8f}, {0, Pi / 2});
  return B.Binary();
}

// ---------------------------------------------------------------------------------------------
// The game's soldiers and people: the kinds under their plain names and the soldier uniforms.

struct TPersonFile {
  // The file's name without folder and extension.
  const char* Name;
  TFigureLook Look;
};

// Each look lists cloth, skin, dark colour, head and width, in the order of TFigureLook's fields.
// The files differ only in these: skeleton and clips are the same, so a clip plays alike on any of
// them.
std::vector<TPersonFile> People() {
  const TVector4 Skin{0.86f, 0.68f, 0.54f, 1}, Skin2{0.62f, 0.45f, 0.33f, 1}, Goblin{0.5f, 0.64f, 0.36f, 1};
  const TVector4 Black{0.14f, 0.14f, 0.15f, 1}, Brown{0.3f, 0.2f, 0.12f, 1};
  return {
      {"soldier", {{0.42f, 0.47f, 0.33f, 1}, Skin, Black, 0, 1}},
      {"guard", {{0.2f, 0.24f, 0.34f, 1}, Skin, Black, 0, 1}},
      {"civilian", {{0.55f, 0.45f, 0.35f, 1}, Skin2, Brown, 1, 1}},
      {"soldier_moderna_army_m", {{0.4f, 0.45f, 0.3f, 1}, Skin, Black, 0, 1}},
      {"soldier_moderna_army_m2", {{0.4f, 0.45f, 0.3f, 1}, Skin2, Brown, 1, 1}},
      {"soldier_moderna_army_f", {{0.4f, 0.45f, 0.3f, 1}, Skin, Black, 0, 0.9f}},
      {"soldier_moderna_pmc_m", {{0.18f, 0.18f, 0.2f, 1}, Skin, {0.35f, 0.3f, 0.22f, 1}, 0, 1}},
      {"soldier_moderna_pmc_f", {{0.18f, 0.18f, 0.2f, 1}, Skin2, {0.35f, 0.3f, 0.22f, 1}, 0, 0.9f}},
      {"soldier_moderna_ranger_m", {{0.5f, 0.44f, 0.3f, 1}, Skin2, {0.2f, 0.28f, 0.18f, 1}, 1, 1}},
      {"soldier_stredovek_valecnik_m", {{0.55f, 0.56f, 0.6f, 1}, Skin, Brown, 2, 1}},
      {"soldier_stredovek_valecnik_f", {{0.55f, 0.56f, 0.6f, 1}, Skin, Brown, 2, 0.9f}},
      {"soldier_fantasy_goblin_m", {{0.35f, 0.28f, 0.18f, 1}, Goblin, Brown, 1, 0.9f}},
      {"soldier_scifi_marinak_m", {{0.75f, 0.78f, 0.82f, 1}, Skin, {0.2f, 0.45f, 0.7f, 1}, 2, 1.05f}},
      {"soldier_scifi_marinak_f", {{0.75f, 0.78f, 0.82f, 1}, Skin, {0.2f, 0.45f, 0.7f, 1}, 2, 0.95f}},
  };
}

// ---------------------------------------------------------------------------------------------
// Weapons: the grip at the origin, the muzzle or blade toward +Z.

std::string Rifle() {
  // Receiver and barrel meet at Z 0.4, from where the barrel goes on to 0.7. The stock reaches
  // back to -0.25, behind the hand at the origin.
  TModelBuilder B;
  std::vector<TBoxPart> Parts(2);
  Parts[0].Material = B.Material("Metal", {0.16f, 0.16f, 0.17f, 1}, 0.5f);
  Parts[1].Material = B.Material("Wood", {0.45f, 0.28f, 0.14f, 1});
  Parts[0].AddBox({0, 0.03f, 0.2f}, {0.05f, 0.08f, 0.4f});   // receiver
  Parts[0].AddBox({0, 0.05f, 0.55f}, {0.025f, 0.025f, 0.3f});  // barrel
  Parts[0].AddBox({0, -0.07f, 0.22f}, {0.04f, 0.14f, 0.06f});  // magazine
  Parts[1].AddBox({0, 0.0f, -0.12f}, {0.045f, 0.09f, 0.26f});  // stock
  Parts[1].AddBox({0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f});   // pistol grip
  // The new node has no parent and so becomes a root of the scene. Nodes and meshes are counted
  // separately, so it does not matter which of the two calls runs first.
  B.D.Nodes[B.Node("Rifle", {0, 0, 0})]->Mesh = B.Mesh("RifleMesh", Parts, false);
  return B.Binary();
}

// Both boxes share one material and so one part. The lower one surrounds the origin, from -0.07 to
// 0.03 in Y, where the hand holds it.
std::string Pistol() {
  TModelBuilder B;
  std::vector<TBoxPart> Parts(1);
  Parts[0].Material = B.Material("Polymer", {0.12f, 0.12f, 0.12f, 1}, 0.6f);
  Parts[0].AddBox({0, 0.05f, 0.07f}, {0.03f, 0.035f, 0.19f});
  Parts[0].AddBox({0, -0.02f, 0.0f}, {0.028f, 0.1f, 0.05f});
  B.D.Nodes[B.Node("Pistol", {0, 0, 0})]->Mesh = B.Mesh("PistolMesh", Parts, false);
  return B.Binary();
}

// Handle and blade meet at Z 0.08; the handle starts at -0.04, so the origin lies inside it.
std::string Knife() {
  TModelBuilder B;
  std::vector<TBoxPart> Parts(2);
  Parts[0].Material = B.Material("Steel", {0.75f, 0.76f, 0.78f, 1}, 0.3f);
  Parts[1].Material = B.Material("Handle", {0.2f, 0.15f, 0.1f, 1});
  Parts[0].AddBox({0, 0, 0.17f}, {0.008f, 0.03f, 0.18f});
  Parts[1].AddBox({0, 0, 0.02f}, {0.025f, 0.03f, 0.12f});
  B.D.Nodes[B.Node("Knife", {0, 0, 0})]->Mesh = B.Mesh("KnifeMesh", Parts, false);
  return B.Binary();
}

// A weapon of boxes in two materials: Parts[0] metal, Parts[1] the second material.
std::string BoxWeapon(const char* Name, const TVector4& Second, const std::vector<std::pair<TVector3, TVector3>>& Metal,
                      const std::vector<std::pair<TVector3, TVector3>>& Other) {
  // Each pair is the centre and the size of a box, in the order AddBox takes them.
  TModelBuilder B;
  std::vector<TBoxPart> Parts(2);
  Parts[0].Material = B.Material("Metal", {0.16f, 0.16f, 0.17f, 1}, 0.5f);
  Parts[1].Material = B.Material("Second", Second);
  for (const auto& [C, S] : Metal) Parts[0].AddBox(C, S);
  for (const auto& [C, S] : Other) Parts[1].AddBox(C, S);
  // A part without boxes must not reach Mesh, which takes the minimum and maximum of the positions
  // and needs at least one vertex for that.
  if (Other.empty()) Parts.pop_back();
  B.D.Nodes[B.Node(Name, {0, 0, 0})]->Mesh = B.Mesh(std::string(Name) + "Mesh", Parts, false);
  return B.Binary();
}

// The first list is drawn in metal and the second in the colour given here. The metal body ends at
// Z 0.27 and the barrel starts at 0.26, so they overlap by a centimetre.
std::string Smg() {
  return BoxWeapon("Smg", {0.1f, 0.1f, 0.1f, 1},
                   {{{0, 0.03f, 0.12f}, {0.05f, 0.08f, 0.3f}}, {{0, 0.04f, 0.33f}, {0.03f, 0.03f, 0.14f}},
                    {{0, -0.09f, 0.16f}, {0.03f, 0.16f, 0.04f}}},
                   {{{0, 0.0f, -0.1f}, {0.04f, 0.06f, 0.2f}}, {{0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f}}});
}

std::string Shotgun() {
  return BoxWeapon("Shotgun", {0.42f, 0.26f, 0.13f, 1},
                   {{{0, 0.04f, 0.3f}, {0.035f, 0.035f, 0.62f}}, {{0, 0.02f, 0.08f}, {0.05f, 0.07f, 0.18f}}},
                   {{{0, 0.0f, -0.14f}, {0.045f, 0.09f, 0.3f}}, {{0, 0.0f, 0.36f}, {0.05f, 0.05f, 0.2f}},
                    {{0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f}}});
}

// The barrel goes from Z 0.4 to 0.9, which makes this the longest of the guns here; the third
// metal box lies above the receiver.
std::string SniperRifle() {
  return BoxWeapon("Sniper", {0.38f, 0.25f, 0.12f, 1},
                   {{{0, 0.03f, 0.2f}, {0.05f, 0.07f, 0.42f}}, {{0, 0.05f, 0.65f}, {0.022f, 0.022f, 0.5f}},
                    {{0, 0.1f, 0.18f}, {0.04f, 0.04f, 0.26f}}, {{0, -0.07f, 0.2f}, {0.035f, 0.1f, 0.05f}}},
                   {{{0, 0.0f, -0.16f}, {0.045f, 0.1f, 0.32f}}, {{0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f}}});
}

// The shaft begins 5 cm behind the hand, thickens from Z 0.3 and ends in the metal head, which
// reaches 0.53.
std::string Club() {
  return BoxWeapon("Club", {0.4f, 0.27f, 0.14f, 1}, {{{0, 0, 0.48f}, {0.08f, 0.08f, 0.1f}}},
                   {{{0, 0, 0.2f}, {0.045f, 0.045f, 0.5f}}, {{0, 0, 0.38f}, {0.07f, 0.07f, 0.16f}}});
}

std::string CombatKnife() {
  return BoxWeapon("CombatKnife", {0.12f, 0.12f, 0.1f, 1},
                   {{{0, 0.005f, 0.21f}, {0.01f, 0.04f, 0.24f}}, {{0, 0, 0.085f}, {0.06f, 0.015f, 0.015f}}},
                   {{{0, 0, 0.02f}, {0.028f, 0.032f, 0.12f}}});
}

// The weapons of the rules' items that no category model stands for: blades, axes, polearms,
// bows, crossbows and energy weapons, each in a few materials of its own.
using TBoxes = std::vector<std::pair<TVector3, TVector3>>;
// Becomes one part of the mesh, so each entry needs at least one box.
struct TWeaponMaterial {
  const char* Name;
  TVector4 Color;
  float Roughness;
  TBoxes Boxes;
};

// Works like BoxWeapon for any number of materials: Parts[I] belongs to Materials[I], and both
// keep the order of the list. Node and mesh take their names from Name.
std::string MaterialsWeapon(const std::string& Name, const std::vector<TWeaponMaterial>& Materials) {
  TModelBuilder B;
  std::vector<TBoxPart> Parts(Materials.size());
  for (size_t I = 0; I < Materials.size(); ++I) {
    Parts[I].Material = B.Material(Materials[I].Name, Materials[I].Color, Materials[I].Roughness);
    for (const auto& [C, S] : Materials[I].Boxes) Parts[I].AddBox(C, S);
  }
  B.D.Nodes[B.Node(Name, {0, 0, 0})]->Mesh = B.Mesh(Name + "Mesh", Parts, false);
  return B.Binary();
}

// Glow is a bright plain colour like the others: Material sets no emission, so it gives off no
// light of its own.
constexpr TVector4 Steel{0.72f, 0.73f, 0.76f, 1}, DarkSteel{0.3f, 0.31f, 0.33f, 1}, Brass{0.7f, 0.55f, 0.25f, 1},
                   Leather{0.3f, 0.18f, 0.1f, 1}, Haft{0.45f, 0.3f, 0.16f, 1}, Composite{0.78f, 0.8f, 0.84f, 1},
                   Glow{0.45f, 0.9f, 1.0f, 1};

// A straight blade of Length and Width from the guard up, its guard Guard wide, its grip Grip
// long below the origin's hand and a pommel under it.
std::vector<TWeaponMaterial> Sword(float Length, float Width, float Guard, float Grip, const TVector4& Blade) {
  // With Length 0.75 the blade spans Z 0.06 to 0.81 and the half-wide tip goes on to 0.85. The
  // grip ends at 0.04, just under the guard, so a longer Grip grows backward and leaves hand and
  // blade in place.
  return {{"Blade", Blade, 0.3f,
           {{{0, 0, 0.06f + Length / 2}, {0.012f, Width, Length}},
            {{0, 0, 0.06f + Length + 0.02f}, {0.01f, Width * 0.5f, 0.04f}}}},
          {"Hilt", Brass, 0.5f, {{{0, 0, 0.05f}, {0.03f, Guard, 0.025f}}, {{0, 0, -Grip}, {0.04f, 0.04f, 0.04f}}}},
          {"Grip", Leather, 0.9f, {{{0, 0, 0.04f - Grip / 2}, {0.03f, 0.03f, Grip}}}}};
}

// A haft of Length from a little below the hand, with a head of Materials at its top.
TWeaponMaterial HaftOf(float Length, float Thickness) {
  // The haft runs from -0.15 to Length - 0.15. Heads are placed by hand, so a change of Length has
  // to move the head's boxes too.
  return {"Haft", Haft, 0.85f, {{{0, 0, Length / 2 - 0.15f}, {Thickness, Thickness, Length}}}};
}

// A bow standing across the shot (its limbs along Y, bent back toward -Z), Height tall, and its
// string.
std::vector<TWeaponMaterial> Bow(float Height, const TVector4& Wood) {
  const float Half = Height / 2;
  // The middle piece reaches 0.07 up and down, which is where the limbs start.
  TBoxes Stave = {{{0, 0, 0}, {0.04f, 0.14f, 0.045f}}};
  for (const float Side : {-1.0f, 1.0f}) {
    // Each limb is three straight pieces laid end to end, each thinner and further back than the
    // last. For a height of 1.0 they cover 0.07 to 0.27, 0.27 to 0.42 and 0.42 to 0.52, so a
    // change to one size has to move the next centre.
    Stave.push_back({{0, Side * (0.07f + Half * 0.2f), -0.015f}, {0.03f, Half * 0.4f, 0.03f}});
    Stave.push_back({{0, Side * (0.07f + Half * 0.55f), -0.05f}, {0.026f, Half * 0.3f, 0.026f}});
    Stave.push_back({{0, Side * (0.07f + Half * 0.8f), -0.1f}, {0.022f, Half * 0.2f, 0.022f}});
  }
  // The leather is slightly thicker than the stave's middle and so covers it instead of sharing
  // its surface.
  return {{"Stave", Wood, 0.7f, Stave},
          {"Grip", Leather, 0.9f, {{{0, 0, 0}, {0.046f, 0.1f, 0.05f}}}},
          {"String", {0.85f, 0.82f, 0.72f, 1}, 0.9f, {{{0, 0, -0.12f}, {0.006f, Half * 2 + 0.1f, 0.006f}}}}};
}

// A crossbow: a stock of Length along Z (the trigger at the hand), a prod Span wide across it at
// the front and its string drawn back.
std::vector<TWeaponMaterial> Crossbow(float Length, float Span, bool Windlass) {
  // Places along the stock are shares of Length. With 0.7 the stock spans -0.196 to 0.504, the
  // prod crosses it at 0.434 and the string lies behind it at 0.245.
  TBoxes Metal = {{{0, 0.02f, Length * 0.62f}, {Span, 0.03f, 0.035f}},
                  {{0, 0.05f, Length * 0.66f}, {0.04f, 0.05f, 0.05f}}};
  // The extra box sits at a fixed place behind the hand, which fits the stock of 0.85: that one
  // ends at -0.238 and the box starts at -0.23.
  if (Windlass) Metal.push_back({{0, 0.02f, -0.26f}, {0.16f, 0.06f, 0.06f}});
  return {{"Stock", Haft, 0.8f,
           {{{0, 0.02f, Length * 0.22f}, {0.05f, 0.06f, Length}}, {{0, -0.05f, -0.02f}, {0.04f, 0.1f, 0.05f}}}},
          {"Prod", DarkSteel, 0.45f, Metal},
          {"String", {0.85f, 0.82f, 0.72f, 1}, 0.9f, {{{0, 0.045f, Length * 0.35f}, {Span * 0.9f, 0.006f, 0.006f}}}}};
}

std::vector<TOutputFile> RulesWeaponFiles() {
  // The id serves as file name, node name and, with "Mesh" added, mesh name.
  const auto Entry = [](const char* Id, const std::vector<TWeaponMaterial>& Materials) {
    return TOutputFile{std::string("models/items/") + Id + ".glb", MaterialsWeapon(Id, Materials)};
  };
  // Heads are set to match their hafts: the haft of "kopi" is 1.8 long and ends at 1.65, inside
  // the socket box from 1.6 to 1.66. The curve of "sablja" is three straight boxes, each moved
  // further along Y: 0, 0.02 and 0.05.
  return {
      Entry("dyka", Sword(0.24f, 0.035f, 0.09f, 0.1f, Steel)),
      Entry("kratky_mec", Sword(0.5f, 0.045f, 0.16f, 0.12f, Steel)),
      Entry("mec", Sword(0.75f, 0.05f, 0.2f, 0.14f, Steel)),
      Entry("dlouhy_mec", Sword(0.9f, 0.05f, 0.22f, 0.2f, Steel)),
      Entry("obourucni_mec", Sword(1.1f, 0.06f, 0.3f, 0.3f, Steel)),
      Entry("sablja", {{"Blade", Steel, 0.3f,
                        {{{0, 0, 0.2f}, {0.012f, 0.045f, 0.28f}},
                         {{0, 0.02f, 0.46f}, {0.012f, 0.045f, 0.26f}},
                         {{0, 0.05f, 0.7f}, {0.012f, 0.04f, 0.24f}}}},
                       {"Hilt", Brass, 0.5f, {{{0, 0, 0.05f}, {0.03f, 0.12f, 0.025f}}, {{0, -0.03f, -0.02f}, {0.02f, 0.02f, 0.16f}}}},
                       {"Grip", Leather, 0.9f, {{{0, 0, -0.03f}, {0.03f, 0.03f, 0.13f}}}}}),
      Entry("sekera", {HaftOf(0.7f, 0.035f),
                       {"Head", DarkSteel, 0.45f, {{{0, 0.06f, 0.5f}, {0.015f, 0.14f, 0.1f}}, {{0, 0.12f, 0.5f}, {0.012f, 0.03f, 0.16f}}}}}),
      Entry("valecna_sekera",
            {HaftOf(1.1f, 0.04f),
             {"Head", DarkSteel, 0.45f,
              {{{0, 0, 0.86f}, {0.05f, 0.06f, 0.1f}}, {{0, 0.11f, 0.86f}, {0.015f, 0.16f, 0.14f}},
               {{0, -0.11f, 0.86f}, {0.015f, 0.16f, 0.14f}}, {{0, 0.2f, 0.86f}, {0.012f, 0.03f, 0.24f}},
               {{0, -0.2f, 0.86f}, {0.012f, 0.03f, 0.24f}}}}}),
      Entry("kopi", {HaftOf(1.8f, 0.035f),
                     {"Head", Steel, 0.35f, {{{0, 0, 1.75f}, {0.012f, 0.05f, 0.2f}}, {{0, 0, 1.63f}, {0.045f, 0.045f, 0.06f}}}}}),
      Entry("halapartna",
            {HaftOf(2.0f, 0.04f),
             {"Head", DarkSteel, 0.45f,
              {{{0, 0, 1.95f}, {0.015f, 0.04f, 0.3f}}, {{0, 0.1f, 1.72f}, {0.015f, 0.16f, 0.22f}},
               {{0, -0.07f, 1.74f}, {0.012f, 0.1f, 0.03f}}, {{0, 0, 1.72f}, {0.05f, 0.05f, 0.26f}}}}}),
      Entry("jezdecke_kopi",
            {HaftOf(2.6f, 0.045f),
             {"Head", Steel, 0.35f, {{{0, 0, 2.5f}, {0.02f, 0.04f, 0.18f}}}},
             {"Vamplate", DarkSteel, 0.45f, {{{0, 0, 0.14f}, {0.16f, 0.16f, 0.05f}}, {{0, 0, 0.22f}, {0.1f, 0.1f, 0.1f}}}}}),
      Entry("bodak", {{"Blade", DarkSteel, 0.35f, {{{0, 0.005f, 0.2f}, {0.01f, 0.03f, 0.26f}}, {{0, 0.03f, 0.07f}, {0.03f, 0.03f, 0.02f}}}},
                      {"Grip", {0.12f, 0.12f, 0.1f, 1}, 0.7f, {{{0, 0, 0.0f}, {0.028f, 0.032f, 0.12f}}}}}),
      Entry("vibronuz", {{"Blade", Composite, 0.25f, {{{0, 0, 0.19f}, {0.01f, 0.035f, 0.22f}}}},
                         {"Edge", Glow, 0.2f, {{{0, 0.02f, 0.19f}, {0.012f, 0.006f, 0.22f}}}},
                         {"Grip", {0.15f, 0.16f, 0.2f, 1}, 0.6f, {{{0, 0, 0.02f}, {0.03f, 0.035f, 0.13f}}}}}),
      Entry("energeticky_mec", {{"Blade", Glow, 0.2f, {{{0, 0, 0.52f}, {0.03f, 0.03f, 0.8f}}}},
                                {"Emitter", Composite, 0.35f, {{{0, 0, 0.09f}, {0.05f, 0.05f, 0.04f}}}},
                                {"Grip", {0.15f, 0.16f, 0.2f, 1}, 0.6f, {{{0, 0, -0.02f}, {0.035f, 0.035f, 0.2f}}}}}),
      Entry("kratky_luk", Bow(1.0f, {0.5f, 0.33f, 0.17f, 1})),
      Entry("dlouhy_luk", Bow(1.6f, {0.58f, 0.4f, 0.2f, 1})),
      Entry("kuse", Crossbow(0.7f, 0.6f, false)),
      Entry("tezka_kuse", Crossbow(0.85f, 0.8f, true)),
      Entry("laserova_pistole", {{"Body", Composite, 0.35f, {{{0, 0.05f, 0.07f}, {0.035f, 0.045f, 0.2f}}, {{0, -0.02f, 0.0f}, {0.03f, 0.1f, 0.05f}}}},
                                 {"Emitter", Glow, 0.2f, {{{0, 0.05f, 0.18f}, {0.02f, 0.02f, 0.03f}}}}}),
      Entry("laserova_puska",
            {{"Body", Composite, 0.35f,
              {{{0, 0.03f, 0.22f}, {0.055f, 0.09f, 0.5f}}, {{0, 0.01f, -0.12f}, {0.045f, 0.08f, 0.22f}},
               {{0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f}}, {{0, 0.1f, 0.2f}, {0.03f, 0.03f, 0.2f}}}},
             {"Barrel", DarkSteel, 0.45f, {{{0, 0.04f, 0.56f}, {0.03f, 0.03f, 0.2f}}}},
             {"Emitter", Glow, 0.2f, {{{0, 0.04f, 0.67f}, {0.035f, 0.035f, 0.03f}}, {{0, 0.03f, 0.3f}, {0.058f, 0.02f, 0.12f}}}}}),
      Entry("plazmova_puska",
            {{"Body", {0.25f, 0.27f, 0.3f, 1}, 0.4f,
              {{{0, 0.03f, 0.2f}, {0.07f, 0.1f, 0.46f}}, {{0, 0.01f, -0.13f}, {0.05f, 0.08f, 0.22f}},
               {{0, -0.04f, 0.02f}, {0.04f, 0.1f, 0.05f}}, {{0, 0.04f, 0.53f}, {0.05f, 0.05f, 0.2f}}}},
             {"Cell", {0.5f, 1.0f, 0.45f, 1}, 0.2f, {{{0, 0.11f, 0.18f}, {0.05f, 0.06f, 0.16f}}, {{0, 0.04f, 0.64f}, {0.055f, 0.055f, 0.03f}}}}}),
  };
}

// ---------------------------------------------------------------------------------------------
// Furniture: one piece standing on the origin within about 1 × 1 × its height; the battle scales it
// to the definition's footprint and height.

std::string Furniture(const std::string& Id) {
  TModelBuilder B;
  std::vector<TBoxPart> Parts;
  Parts.reserve(8);  // the parts are filled through references while others are added
  // The returned reference stays valid only while Parts keeps its storage, and some pieces hold
  // two at once. The bed uses the most, four; a piece with more than eight materials needs a
  // larger reserve.
  const auto Part = [&B, &Parts](const char* Material, const TVector4& Color) -> TBoxPart& {
    Parts.emplace_back();
    Parts.back().Material = B.Material(Material, Color);
    return Parts.back();
  };
  const TVector4 Wood{0.5f, 0.34f, 0.18f, 1}, DarkWood{0.35f, 0.22f, 0.11f, 1}, Iron{0.3f, 0.3f, 0.32f, 1};
  if (Id == "bedna") {
    Part("Boards", Wood).AddBox({0, 0.5f, 0}, {1, 1, 1});
    TBoxPart& Slats = Part("Slats", DarkWood);
    // The slats stick out 1 cm from the boards on every side, because faces in the same plane
    // would flicker. The bands, hoops and door lines below keep clear of their bodies in the same
    // way.
    for (const float Y : {0.1f, 0.9f}) Slats.AddBox({0, Y, 0}, {1.02f, 0.12f, 1.02f});
  } else if (Id == "truhla" || Id == "zasobovaci_kontejner") {
    // Chest and container are one shape in two sets of colours.
    const bool Scifi = Id == "zasobovaci_kontejner";
    Part("Body", Scifi ? TVector4{0.7f, 0.72f, 0.78f, 1} : Wood).AddBox({0, 0.4f, 0}, {1, 0.8f, 1});
    TBoxPart& Bands = Part("Bands", Scifi ? TVector4{0.95f, 0.6f, 0.15f, 1} : Iron);
    Bands.AddBox({0, 0.82f, 0}, {1.02f, 0.06f, 1.02f});
    // A latch on the front: it starts at Z 0.5, the body's surface, and stands out 2 cm.
    Bands.AddBox({0, 0.6f, 0.51f}, {0.15f, 0.2f, 0.02f});
  } else if (Id == "plechova_skrin") {
    Part("Steel", {0.45f, 0.5f, 0.45f, 1}).AddBox({0, 0.5f, 0}, {1, 1, 1});
    TBoxPart& Lines = Part("Lines", {0.25f, 0.28f, 0.25f, 1});
    Lines.AddBox({0, 0.5f, 0.505f}, {0.02f, 0.96f, 0.01f});
    Lines.AddBox({0.1f, 0.55f, 0.51f}, {0.04f, 0.12f, 0.02f});
  } else if (Id == "kupka_sena") {
    TBoxPart& Hay = Part("Hay", {0.85f, 0.75f, 0.4f, 1});
    // Three blocks, each narrower than the one below, stacked without a gap: 0 to 0.6, 0.6 to 0.9
    // and 0.9 to 1.
    Hay.AddBox({0, 0.3f, 0}, {1, 0.6f, 1});
    Hay.AddBox({0, 0.75f, 0}, {0.75f, 0.3f, 0.75f});
    Hay.AddBox({0, 0.95f, 0}, {0.4f, 0.1f, 0.4f});
  } else if (Id == "pytle_s_piskem") {
    TBoxPart& Bags = Part("Bags", {0.72f, 0.64f, 0.45f, 1});
    for (int Row = 0; Row < 3; ++Row)
      for (int I = 0; I < 3 - (Row == 2); ++I) {
        // In the end the two lower rows lie at X -0.34, 0 and 0.34 and the top row at -0.17 and
        // 0.17, over the gaps beneath.
        const float Offset = Row == 1 ? 0.17f : Row == 2 ? 0.17f : 0;
        Bags.AddBox({-0.34f + 0.34f * static_cast<float>(I) + Offset - (Row == 1 ? 0.17f : 0), 0.17f + 0.33f * static_cast<float>(Row), 0},
                    {0.32f, 0.3f, 0.95f});
      }
  } else if (Id == "knihovna" || Id == "dreveny_regal" || Id == "kovovy_regal") {
    const bool Metal = Id == "kovovy_regal";
    TBoxPart& Frame = Part("Frame", Metal ? TVector4{0.55f, 0.57f, 0.6f, 1} : DarkWood);
    Frame.AddBox({-0.48f, 0.5f, 0}, {0.04f, 1, 1});
    Frame.AddBox({0.48f, 0.5f, 0}, {0.04f, 1, 1});
    // Wooden shelves have a back panel, metal ones stay open.
    if (!Metal) Frame.AddBox({0, 0.5f, -0.48f}, {1, 1, 0.04f});
    // Boards 0.04 thick at steps of 0.32, so the first lies on the ground, the last ends at 1 and
    // three spaces of 0.28 remain between them.
    for (const float Y : {0.02f, 0.34f, 0.66f, 0.98f}) Frame.AddBox({0, Y, 0}, {1, 0.04f, 1});
    if (Id == "knihovna") {
      // Both references are used in turn in the loop below, which works because Parts does not
      // move its elements.
      TBoxPart& Books = Part("Books", {0.55f, 0.15f, 0.12f, 1});
      TBoxPart& Books2 = Part("Books2", {0.15f, 0.3f, 0.5f, 1});
      // Colours alternate along a shelf and from shelf to shelf. The remainder by 3 makes heights
      // of 0.24, 0.22 and 0.2 in a fixed pattern, so each run gives the same model; the tallest,
      // from 0.05 to 0.29, fits under the next board at 0.32.
      for (int Shelf = 0; Shelf < 3; ++Shelf)
        for (int I = 0; I < 6; ++I)
          ((I + Shelf) % 2 ? Books : Books2)
              .AddBox({-0.38f + 0.15f * static_cast<float>(I), 0.17f + 0.32f * static_cast<float>(Shelf), 0.05f},
                      {0.1f, 0.24f - 0.02f * static_cast<float>((I * 7 + Shelf) % 3), 0.7f});
    } else {
      // Shelves without books get one box each, standing on the board and moved sideways on the
      // middle shelf.
      TBoxPart& Goods = Part("Goods", Metal ? TVector4{0.4f, 0.35f, 0.25f, 1} : TVector4{0.6f, 0.5f, 0.3f, 1});
      for (int Shelf = 0; Shelf < 3; ++Shelf)
        Goods.AddBox({-0.2f + 0.25f * static_cast<float>(Shelf % 2), 0.16f + 0.32f * static_cast<float>(Shelf), 0},
                     {0.4f, 0.24f, 0.7f});
    }
  } else if (Id == "postel") {
    Part("Frame", Wood).AddBox({0, 0.2f, 0}, {1, 0.4f, 1});
    // The blanket leaves the end at -Z free, where the pillow and the head board are.
    Part("Blanket", {0.55f, 0.2f, 0.2f, 1}).AddBox({0, 0.45f, 0.1f}, {0.96f, 0.12f, 0.78f});
    Part("Pillow", {0.92f, 0.9f, 0.85f, 1}).AddBox({0, 0.48f, -0.38f}, {0.7f, 0.14f, 0.2f});
    Part("Head", DarkWood).AddBox({0, 0.5f, -0.48f}, {1, 1, 0.04f});
  } else if (Id == "stul") {
    TBoxPart& Table = Part("Table", Wood);
    Table.AddBox({0, 0.95f, 0}, {1, 0.1f, 1});
    for (const float X : {-0.42f, 0.42f})
      for (const float Z : {-0.42f, 0.42f}) Table.AddBox({X, 0.45f, Z}, {0.08f, 0.9f, 0.08f});
  } else if (Id == "sud") {
    TBoxPart& Staves = Part("Staves", Wood);
    // A round barrel made of three crossed boxes: a square one of full height and two that are
    // longer in X or in Z but lower. From above they give a shape with cut corners, and from the
    // side a bulge in the middle.
    Staves.AddBox({0, 0.5f, 0}, {0.86f, 1, 0.86f});
    Staves.AddBox({0, 0.5f, 0}, {1, 0.8f, 0.6f});
    Staves.AddBox({0, 0.5f, 0}, {0.6f, 0.8f, 1});
    TBoxPart& Hoops = Part("Hoops", Iron);
    for (const float Y : {0.15f, 0.85f}) Hoops.AddBox({0, Y, 0}, {0.9f, 0.06f, 0.9f});
  } else if (Id == "zidka") {
    TBoxPart& Stones = Part("Stones", {0.6f, 0.58f, 0.55f, 1});
    TBoxPart& Stones2 = Part("Stones2", {0.5f, 0.48f, 0.46f, 1});
    // Two shades alternate like a chessboard, and the middle row is shifted by 0.08 so that the
    // upright joints do not line up.
    for (int Row = 0; Row < 3; ++Row)
      for (int I = 0; I < 3; ++I)
        ((I + Row) % 2 ? Stones : Stones2)
            .AddBox({-0.33f + 0.33f * static_cast<float>(I) + (Row % 2 ? 0.08f : 0), 0.17f + 0.33f * static_cast<float>(Row), 0},
                    {0.32f, 0.31f, 1});
  } else {
    // An id without a shape of its own gets a plain box of one cell instead of an error, so a
    // misspelt id shows up only in the picture.
    Part("Box", Wood).AddBox({0, 0.5f, 0}, {1, 1, 1});
  }
  B.D.Nodes[B.Node(Id, {0, 0, 0})]->Mesh = B.Mesh(Id, Parts, false);
  return B.Binary();
}

// ---------------------------------------------------------------------------------------------
// Terrain tiles: one cell, origin at its ground centre, within 1 × 2.1 × 1 (y from -0.05).

// The ground pictures: what covers a floor, drawn for one cell and seamless across cells.
enum TGround { grGrass, grPlanks, grCobbles, grFlagstones, grConcrete, grTiles, grDirt };

// Each era: its folder, the ground outside (floor) and inside (floor_alt) and of rough cells,
// with their mean colours, and the colours of the built pieces. The ground's colours are dark
// enough that the noon sun and the fill light together (about 3.3 times the colour on a floor)
// leave its pattern short of white; the dusk and night lights still show it.
struct TEraColors {
  // Part of the path of the era's models and pictures.
  const char* Folder;
  TGround FloorGround, FloorAltGround;
  // Floor, FloorAlt and Rough are used only for the pictures; Tile takes Wall, Trim and Wood. A
  // new ground colour therefore changes the .png files and leaves the .gltf files as they are.
  TVector4 Floor, FloorAlt, Wall, Trim, Wood, Rough;
};
constexpr TEraColors Eras[3] = {
    {"fantasy", grGrass, grPlanks, {0.17f, 0.25f, 0.11f, 1}, {0.27f, 0.2f, 0.13f, 1}, {0.56f, 0.55f, 0.51f, 1},
     {0.27f, 0.26f, 0.24f, 1}, {0.47f, 0.31f, 0.17f, 1}, {0.23f, 0.2f, 0.14f, 1}},
    {"stredovek", grCobbles, grFlagstones, {0.25f, 0.24f, 0.22f, 1}, {0.26f, 0.23f, 0.19f, 1},
     {0.66f, 0.6f, 0.5f, 1}, {0.27f, 0.2f, 0.14f, 1}, {0.43f, 0.28f, 0.15f, 1}, {0.24f, 0.22f, 0.18f, 1}},
    {"moderna", grConcrete, grTiles, {0.25f, 0.25f, 0.245f, 1}, {0.23f, 0.25f, 0.28f, 1}, {0.74f, 0.71f, 0.65f, 1},
     {0.25f, 0.26f, 0.28f, 1}, {0.33f, 0.29f, 0.25f, 1}, {0.24f, 0.23f, 0.21f, 1}},
};

// The narrow joints in GroundTone are measured for this size: a board is 16 pixels wide, so its
// gap of 1/16 is one pixel, and 1/32 of half a picture is one pixel too. With another size they
// would get wider or vanish.
constexpr int32_t GroundSize = 64;

// Also wraps negative values into the cell: -0.25 gives 0.75.
float Fraction(float X) { return X - std::floor(X); }

// A value in [0, 1) for the lattice point (X, Y), the lattice wrapping every PeriodX points
// along X and PeriodY along Y.
float LatticeValue(int32_t X, int32_t Y, int32_t PeriodX, int32_t PeriodY, uint32_t Seed) {
  // The remainder of a negative number is negative in C++, hence the second step: for -1 with a
  // period of 4 it makes -1, then 3. Periods must be above zero.
  X = (X % PeriodX + PeriodX) % PeriodX;
  Y = (Y % PeriodY + PeriodY) % PeriodY;
  // Depends only on the arguments, so every run draws the same pictures. The arithmetic is
  // unsigned, where overflow simply wraps.
  uint32_t H = static_cast<uint32_t>(X) * 73856093u ^ static_cast<uint32_t>(Y) * 19349663u ^ (Seed + 1) * 83492791u;
  H ^= H >> 13;
  H *= 0x5bd1e995u;
  H ^= H >> 15;
  // Keeps 24 bits, as many as a float holds exactly, so the largest result is 16777215 / 16777216
  // and never rounds up to 1.
  return static_cast<float>(H & 0xFFFFFFu) / 16777216.0f;
}

// Smooth noise in [0, 1) at (U, V) of the picture (0 to 1 across it), with PeriodU × PeriodV
// lattice cells across the picture, so that it joins its copies seamlessly.
float SmoothNoise(float U, float V, int32_t PeriodU, int32_t PeriodV, uint32_t Seed) {
  const float X = U * static_cast<float>(PeriodU), Y = V * static_cast<float>(PeriodV);
  const auto X0 = static_cast<int32_t>(std::floor(X)), Y0 = static_cast<int32_t>(std::floor(Y));
  // Has slope zero at 0 and 1, so neighbouring lattice cells join without a visible crease.
  const auto Ease = [](float T) { return T * T * (3 - 2 * T); };
  const float FX = Ease(X - static_cast<float>(X0)), FY = Ease(Y - static_cast<float>(Y0));
  // The right or lower corner may lie one past the last lattice point, and LatticeValue wraps it
  // to the first. With PeriodU 3 and U 0.9 the corners are 2 and 3, and 3 counts as 0: the same
  // value the next copy starts with.
  const auto At = [&](int32_t DX, int32_t DY) { return LatticeValue(X0 + DX, Y0 + DY, PeriodU, PeriodV, Seed); };
  const float A = At(0, 0) + (At(1, 0) - At(0, 0)) * FX;
  const float B = At(0, 1) + (At(1, 1) - At(0, 1)) * FX;
  return A + (B - A) * FY;
}

// Three octaves of SmoothNoise from Period lattice cells on, in [0, 1).
float LayeredNoise(float U, float V, int32_t Period, uint32_t Seed) {
  // The weights add up to 1, which keeps the sum in the range of a single octave. Doubling a whole
  // period gives whole periods again, so all octaves stay seamless. The call uses up the seeds
  // Seed to Seed + 2.
  return 0.5f * SmoothNoise(U, V, Period, Period, Seed) + 0.3f * SmoothNoise(U, V, 2 * Period, 2 * Period, Seed + 1) +
         0.2f * SmoothNoise(U, V, 4 * Period, 4 * Period, Seed + 2);
}

// -1 to 1 from a value in [0, 1).
float Centred(float V) { return 2 * V - 1; }

// The brightness factor of the ground at (U, V) and pixel (X, Y): about 1 on average.
float GroundTone(TGround G, float U, float V, int32_t X, int32_t Y) {
  // One value for each pixel, independent of its neighbours, where the other noises change
  // smoothly over several pixels.
  const float Grain = Centred(LatticeValue(X, Y, GroundSize, GroundSize, 9));
  switch (G) {
    case grGrass: {
      // Tufts of light and dark blades over softer patches.
      const float Blades = Centred(SmoothNoise(U, V, 32, 8, 3));
      // A blade cell is 2 pixels wide and 8 long, which draws streaks along V. Together the three
      // terms keep the factor between 0.46 and 1.54.
      return 1 + 0.28f * Centred(LayeredNoise(U, V, 3, 1)) + 0.16f * Blades + 0.1f * Grain;
    }
    case grPlanks: {
      // Four boards along V with dark gaps between them and a butt joint each, grain along them.
      const float Across = U * 4;
      const auto Board = static_cast<int32_t>(std::floor(Across));
      if (Fraction(Across) < 1.0f / 16) return 0.42f;
      // Each board has its own offset, so the joints do not line up; an offset of 0.3 puts the
      // joint at V 0.7. The gap test above comes first and so runs through unbroken.
      const float Joint = Fraction(V + LatticeValue(Board, 0, 4, 1, 4));
      if (Joint < 1.0f / 64) return 0.5f;
      // The first term gives a whole board one shade. The second has 24 cells across the picture
      // but only 2 along it, which stretches the noise into grain.
      return 1 + 0.16f * Centred(LatticeValue(Board, 0, 4, 1, 5)) + 0.14f * Centred(SmoothNoise(U, V, 24, 2, 6)) +
             0.05f * Grain;
    }
    case grCobbles: {
      // Round stones on a jittered 4 × 4 lattice in dark mortar, lighter toward their middles.
      const float X0 = U * 4, Y0 = V * 4;
      // The distances to the nearest and the second nearest stone. They start at 9, farther than
      // any stone of the neighbourhood below.
      float D1 = 9, D2 = 9;
      int32_t Stone = 0;
      for (int32_t DY = -1; DY <= 1; ++DY)
        for (int32_t DX = -1; DX <= 1; ++DX) {
          const int32_t CX = static_cast<int32_t>(std::floor(X0)) + DX, CY = static_cast<int32_t>(std::floor(Y0)) + DY;
          // The place uses the unwrapped cell number, so distances stay right beyond the picture's
          // edge, while the jitter comes from the wrapped one, so the stone is the same on both
          // sides. It stays between 0.2 and 0.8 of its cell.
          const float PX = static_cast<float>(CX) + 0.2f + 0.6f * LatticeValue(CX, CY, 4, 4, 7);
          const float PY = static_cast<float>(CY) + 0.2f + 0.6f * LatticeValue(CX, CY, 4, 4, 8);
          const float D = std::hypot(X0 - PX, Y0 - PY);
          if (D < D1) {
            // The nearest so far becomes the second nearest, so the old value must be saved before
            // it is overwritten.
            D2 = D1;
            D1 = D;
            // Numbers the stones 0 to 15 by their wrapped cell: CX -1 in row 0 is stone 3. A stone
            // cut by the edge thus has one shade in both cells.
            Stone = ((CX % 4 + 4) % 4) + 4 * ((CY % 4 + 4) % 4);
          } else if (D < D2) {
            D2 = D;
          }
        }
      // Where two stones are almost equally far away lies the border between them, and that strip
      // is the mortar.
      if (D2 - D1 < 0.09f) return 0.45f;
      // Brightest at the stone's middle: 1.12 there and 0.97 at a distance of 0.5. The second
      // factor gives each stone its own shade.
      return (1.12f - 0.3f * D1) * (1 + 0.2f * Centred(LatticeValue(Stone, 0, 16, 1, 10))) + 0.06f * Grain;
    }
    case grFlagstones: {
      // Two rows of two slabs, the second row shifted by half a slab, in narrow joints.
      const auto Row = static_cast<int32_t>(std::floor(V * 2));
      // A slab is half a cell wide, so 0.25 shifts the row by half a slab; the slab cut by the
      // edge continues on the other side.
      const float Along = Fraction(U + (Row == 1 ? 0.25f : 0.0f)) * 2;
      if (Fraction(V * 2) < 1.0f / 32 || Fraction(Along) < 1.0f / 32) return 0.55f;
      // Numbers the slabs 0 to 3, two for each row, to give each its shade.
      const int32_t Slab = static_cast<int32_t>(std::floor(Along)) + 2 * Row;
      return 1 + 0.14f * Centred(LatticeValue(Slab, 0, 4, 1, 11)) + 0.16f * Centred(LayeredNoise(U, V, 4, 12)) +
             0.06f * Grain;
    }
    case grConcrete: {
      // A cast slab: blotches, speckle and a darker seam along two of its edges (so along every
      // edge between cells).
      if (X == 0 || Y == 0) return 0.62f;
      // Noise and grain move the factor between 0.73 and 1.27, so the seam at 0.62 is always
      // darker than the slab.
      return 1 + 0.18f * Centred(LayeredNoise(U, V, 3, 13)) + 0.09f * Grain;
    }
    case grTiles: {
      // Four square tiles in light grout, each a little different.
      if (X % (GroundSize / 2) == 0 || Y % (GroundSize / 2) == 0) return 1.3f;
      // For pixel (40, 10) this is 1 + 2 × 0 = 1, the second tile of the first row.
      const int32_t Tile = X / (GroundSize / 2) + 2 * (Y / (GroundSize / 2));
      return 0.95f + 0.1f * Centred(LatticeValue(Tile, 0, 4, 1, 14)) + 0.06f * Centred(LayeredNoise(U, V, 4, 15)) +
             0.03f * Grain;
    }
    case grDirt: {
      // Trodden earth strewn with round pebbles, lighter or darker than it: at most one in each
      // cell of a 6 x 6 lattice, inside it.
      const float PX = U * 6, PY = V * 6;
      const auto CX = static_cast<int32_t>(std::floor(PX)), CY = static_cast<int32_t>(std::floor(PY));
      // One value decides twice: up to 0.35 the cell stays bare, above 0.7 its pebble is light,
      // and between the two it is dark.
      const float Chance = LatticeValue(CX, CY, 6, 6, 16);
      float Pebble = 0;
      if (Chance > 0.35f) {
        const float OX = static_cast<float>(CX) + 0.3f + 0.4f * LatticeValue(CX, CY, 6, 6, 18);
        const float OY = static_cast<float>(CY) + 0.3f + 0.4f * LatticeValue(CX, CY, 6, 6, 19);
        // At most 0.3, and the centre keeps at least 0.3 from the cell's borders. A pebble thus
        // never crosses into the next cell, and only the pixel's own cell has to be looked at.
        const float Radius = 0.12f + 0.18f * LatticeValue(CX, CY, 6, 6, 20);
        // Lit from the upper left.
        const float DX = (PX - OX) / Radius, DY = (PY - OY) / Radius;
        // DX and DY are in radii, so the pebble is the unit circle. Their sum is negative toward
        // the upper left and makes that side brighter.
        if (DX * DX + DY * DY < 1) Pebble = (Chance > 0.7f ? 0.32f : -0.22f) - 0.12f * (DX + DY);
      }
      return 1 + 0.3f * Centred(LayeredNoise(U, V, 4, 17)) + Pebble + 0.1f * Grain;
    }
  }
  // Each ground above returns by itself; this covers only a value outside the enumeration.
  return 1;
}

// Scales the one colour by the tone of each pixel. The factor is the same for red, green and blue,
// so only the brightness varies.
std::unique_ptr<TRGBImage> GroundPicture(TGround G, const TVector4& Colour) {
  auto Image = std::make_unique<TRGBImage>(GroundSize, GroundSize);
  for (int32_t Y = 0; Y < GroundSize; ++Y)
    for (int32_t X = 0; X < GroundSize; ++X) {
      // Samples the middles of the pixels, so no sample falls on the picture's edge, where the
      // patterns wrap.
      const float U = (static_cast<float>(X) + 0.5f) / GroundSize, V = (static_cast<float>(Y) + 0.5f) / GroundSize;
      const float Tone = std::max(0.0f, GroundTone(G, U, V, X, Y));
      const auto Byte = [Tone](float C) {
        // Clamps before converting, as a tone above 1 can push a channel past the byte's range. A
        // channel of 0.25 at tone 1 becomes 63.75, rounded to 64.
        return static_cast<uint8_t>(std::lround(std::clamp(C * Tone, 0.0f, 1.0f) * 255));
      };
      *Image->PixelPtr(static_cast<uint32_t>(X), static_cast<uint32_t>(Y)) = {Byte(Colour.X), Byte(Colour.Y),
                                                                             Byte(Colour.Z)};
    }
  return Image;
}

// Builds one cell for a name from TileFiles. There is no fallback shape here: a name without a
// branch would give a mesh without parts, so a new name needs a branch as well.
std::string Tile(const TEraColors& C, const std::string& Name) {
  TModelBuilder B;
  std::vector<TBoxPart> Parts;
  // Parts has no reserve here, so the returned reference holds only until the next Part or Ground
  // call. Each branch finishes one part before it starts the next.
  const auto Part = [&B, &Parts](const char* Material, const TVector4& Color) -> TBoxPart& {
    Parts.emplace_back();
    Parts.back().Material = B.Material(Material, Color);
    return Parts.back();
  };
  // The ground shows its picture, the era's colours drawn in.
  const auto Ground = [&B, &Parts](const char* Material, const std::string& Picture) -> TBoxPart& {
    Parts.emplace_back();
    // The picture is named without a folder because it lies beside the model. TilePictures has to
    // write a file of the same name.
    Parts.back().Material = B.TexturedMaterial(Material, Picture + ".png");
    Parts.back().Textured = true;
    return Parts.back();
  };
  // The slab lies below the origin, from -0.05 to 0, so that figures and walls stand at Y 0.
  constexpr float SlabTop = 0, Slab = 0.05f;
  if (Name == "floor" || Name == "floor_alt") {
    Ground("Floor", Name).AddBox({0, SlabTop - Slab / 2, 0}, {1, Slab, 1});
  } else if (Name == "wall") {
    // The wall is 2.0 high, the height of a floor, with the trim on top of it.
    Part("Wall", C.Wall).AddBox({0, 1.0f, 0}, {1, 2.0f, 1});
    Part("Trim", C.Trim).AddBox({0, 2.025f, 0}, {1, 0.05f, 1});
  } else if (Name == "fence") {
    TBoxPart& Posts = Part("Posts", C.Wood);
    for (const float X : {-0.45f, 0.0f, 0.45f}) Posts.AddBox({X, 0.5f, 0}, {0.08f, 1.0f, 0.08f});
    TBoxPart& Rails = Part("Rails", C.Trim);
    // The rails cross the whole cell, so they join those of the next one.
    for (const float Y : {0.35f, 0.8f}) Rails.AddBox({0, Y, 0}, {1.0f, 0.08f, 0.05f});
  } else if (Name == "door_closed" || Name == "door_open") {
    // Posts and lintel under the walls' trim, so that from above a door reads as the wall.
    TBoxPart& Frame = Part("Frame", C.Wall);
    Frame.AddBox({-0.45f, 1.0f, 0}, {0.1f, 2.0f, 1});
    Frame.AddBox({0.45f, 1.0f, 0}, {0.1f, 2.0f, 1});
    // The lintel fills the 0.8 between the posts from 1.7 to 2.0, and the door leaf below it is
    // 1.7 high.
    Frame.AddBox({0, 1.85f, 0}, {0.8f, 0.3f, 1});
    Part("Trim", C.Trim).AddBox({0, 2.025f, 0}, {1, 0.05f, 1});
    if (Name == "door_closed")
      Part("Door", C.Wood).AddBox({0, 0.85f, 0}, {0.8f, 1.7f, 0.08f});
    else  // swung open against the left post
      Part("Door", C.Wood).AddBox({-0.36f, 0.85f, 0.4f}, {0.08f, 1.7f, 0.8f});
  } else if (Name == "stairs") {
    // Up to the next floor (2.0 higher) along +Z, in eight steps.
    TBoxPart& Steps = Part("Steps", C.Trim);
    for (int I = 0; I < 8; ++I) {
      // The first step is 0.25 high with its middle at Z -0.4375, the last 2.0 high at 0.4375.
      // Each is a block from the ground up, so the stairs have no openings from the side or from
      // below.
      const float Top = 0.25f * static_cast<float>(I + 1), Z = -0.5f + 0.125f * (static_cast<float>(I) + 0.5f);
      Steps.AddBox({0, Top / 2, Z}, {1, Top, 0.125f});
    }
  } else if (Name == "rough") {
    Ground("Ground", Name).AddBox({0, SlabTop - Slab / 2, 0}, {1, Slab, 1});
    TBoxPart& Stones = Part("Stones", C.Trim);
    // A stone's middle is at half its height, so it rests on the slab.
    Stones.AddBox({-0.25f, 0.06f, -0.2f}, {0.22f, 0.12f, 0.18f});
    Stones.AddBox({0.22f, 0.05f, 0.18f}, {0.18f, 0.1f, 0.2f});
    Stones.AddBox({0.3f, 0.04f, -0.3f}, {0.12f, 0.08f, 0.1f});
    Stones.AddBox({-0.1f, 0.03f, 0.32f}, {0.1f, 0.06f, 0.12f});
  }
  // The ground parts refer to their pictures by name only, so the text holds the shape but not the
  // pixels.
  B.D.Nodes[B.Node(Name, {0, 0, 0})]->Mesh = B.Mesh(Name, Parts, false);
  return B.Text();
}

}  // namespace

// Three figures that differ in clips and grip, all with the default look. The plain one has no
// grip bone, which makes it the only one whose joint numbers are shifted.
std::vector<TOutputFile> FigureFiles() {
  return {{"units/figure.glb", Figure(csFull, true)},
          {"units/figure_plain.glb", Figure(csPlain, false)},
          {"units/figure_rifle.glb", Figure(csRifle, true)}};
}

std::vector<TOutputFile> WeaponFiles() {
  return {{"items/ak47.glb", Rifle()}, {"items/glock.glb", Pistol()}, {"items/nuz.glb", Knife()}};
}

// One file for each person and each animal kind. Names come from two tables and share a folder, so
// a kind must not appear in both.
std::vector<TOutputFile> GameUnitFiles() {
  std::vector<TOutputFile> Files;
  for (const TPersonFile& P : People())
    Files.push_back({std::string("models/units/") + P.Name + ".glb", Figure(csGame, true, P.Look)});
  for (const TAnimalLook& L : AnimalLooks) Files.push_back({std::string("models/units/") + L.Kind + ".glb", Animal(L)});
  return Files;
}

// The eight models listed here come first, then those of RulesWeaponFiles in the same folder; an
// id used in both would give two entries with one path.
std::vector<TOutputFile> GameWeaponFiles() {
  std::vector<TOutputFile> Files = {
      {"models/items/ak47.glb", Rifle()},        {"models/items/mp5.glb", Smg()},
      {"models/items/remington.glb", Shotgun()}, {"models/items/svd.glb", SniperRifle()},
      {"models/items/glock.glb", Pistol()},      {"models/items/nuz.glb", Knife()},
      {"models/items/palka.glb", Club()},        {"models/items/bojovy_nuz.glb", CombatKnife()}};
  // The temporary list lives until the loop ends, so its files can be moved out instead of copied.
  for (TOutputFile& F : RulesWeaponFiles()) Files.push_back(std::move(F));
  return Files;
}

// Each id has a branch in Furniture. An id added only here would be written as a plain box.
std::vector<TOutputFile> FurnitureFiles() {
  std::vector<TOutputFile> Files;
  for (const char* Id : {"bedna", "truhla", "plechova_skrin", "zasobovaci_kontejner", "kupka_sena", "pytle_s_piskem",
                         "knihovna", "postel", "dreveny_regal", "kovovy_regal", "stul", "sud", "zidka"})
    Files.push_back({std::string("models/furniture/") + Id + ".glb", Furniture(Id)});
  return Files;
}

// Collects what has paths under "models/". FigureFiles, WeaponFiles and the ground pictures are
// not among them and have to be asked for separately.
std::vector<TOutputFile> DataFiles() {
  std::vector<TOutputFile> Files = TileFiles();
  // The three functions have the same type, so the loop can go through their addresses; another
  // group of files needs only its name in this list.
  for (auto* Make : {&GameUnitFiles, &GameWeaponFiles, &FurnitureFiles})
    for (TOutputFile& F : Make()) Files.push_back(std::move(F));
  return Files;
}

// Three pictures for each era, nine in all. The names are those that Tile gives to its ground
// materials, so renaming one here means renaming it there.
std::vector<TOutputPicture> TilePictures() {
  std::vector<TOutputPicture> Pictures;
  for (const TEraColors& Era : Eras) {
    const std::string Folder = std::string("models/terrain/") + Era.Folder + "/";
    Pictures.push_back({Folder + "floor.png", GroundPicture(Era.FloorGround, Era.Floor)});
    Pictures.push_back({Folder + "floor_alt.png", GroundPicture(Era.FloorAltGround, Era.FloorAlt)});
    Pictures.push_back({Folder + "rough.png", GroundPicture(grDirt, Era.Rough)});
  }
  return Pictures;
}

// Eight tiles for each of the three eras, 24 files. Shapes are the same in all eras; only colours
// and ground pictures differ.
std::vector<TOutputFile> TileFiles() {
  std::vector<TOutputFile> Files;
  for (const TEraColors& Era : Eras)
    for (const char* Name : {"floor", "floor_alt", "wall", "fence", "door_closed", "door_open", "stairs", "rough"})
      Files.push_back({std::string("models/terrain/") + Era.Folder + "/" + Name + ".gltf", Tile(Era, Name)});
  return Files;
}

}  // namespace gamemodels
