#include "window/frame_skip.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm {
namespace {

// A 64-bit hash with the rounds of XXH64 on four lanes: a frame holds a hundred kilobytes
// and more of vertices, and a byte-wise hash would cost as much as building the frame.
class Hasher {
  public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        lanes_[0] = round(lanes_[0], size);  // moving bytes between buffers changes the hash
        for (; size >= 32; size -= 32, bytes += 32) {
            for (int i = 0; i < 4; ++i) lanes_[i] = round(lanes_[i], load(bytes + 8 * i, 8));
        }
        for (; size >= 8; size -= 8, bytes += 8) lanes_[0] = round(lanes_[0], load(bytes, 8));
        if (size > 0) lanes_[0] = round(lanes_[0], load(bytes, size));
    }
    template <class T>
    void add(const T& value) {
        add(&value, sizeof value);
    }
    std::uint64_t result() const {
        std::uint64_t h =
            rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (const std::uint64_t lane : lanes_) h = (h ^ round(0, lane)) * prime1 + prime4;
        h ^= h >> 33;
        h *= prime2;
        h ^= h >> 29;
        h *= prime3;
        h ^= h >> 32;
        return h;
    }

  private:
    static constexpr std::uint64_t prime1 = 11400714785074694791ull;
    static constexpr std::uint64_t prime2 = 14029467366897019727ull;
    static constexpr std::uint64_t prime3 = 1609587929392839161ull;
    static constexpr std::uint64_t prime4 = 9650029242287828579ull;

    static std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
    static std::uint64_t load(const unsigned char* bytes, std::size_t size) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes, size);
        return w;
    }
    static std::uint64_t round(std::uint64_t lane, std::uint64_t w) {
        return rotl(lane + w * prime2, 31) * prime1;
    }

    std::uint64_t lanes_[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
};

// ImGui's caret: shown while the animation time is at most 0, then for 0.8 s of each 1.2 s.
constexpr float caret_period = 1.2f;
constexpr float caret_shown = 0.8f;
// The frame after a wait must fall past the change, not on it.
constexpr double caret_margin = 0.01;

}  // namespace

std::uint64_t picture_hash(const ImDrawData& data) {
    Hasher hash;
    hash.add(data.DisplayPos);
    hash.add(data.DisplaySize);
    hash.add(data.FramebufferScale);
    hash.add(data.CmdListsCount);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        hash.add(list.CmdBuffer.Size);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            hash.add(cmd.ClipRect);
            hash.add(cmd.TextureId);
            hash.add(cmd.VtxOffset);
            hash.add(cmd.IdxOffset);
            hash.add(cmd.ElemCount);
            hash.add(cmd.UserCallback);
        }
        hash.add(list.VtxBuffer.Data, list.VtxBuffer.size_in_bytes());
        hash.add(list.IdxBuffer.Data, list.IdxBuffer.size_in_bytes());
    }
    return hash.result();
}

namespace {

void event_arrived(FramePacer& pacer, int frames) {
    ++pacer.events;
    pacer.frames_to_build = std::max(pacer.frames_to_build, frames);
    pacer.extra_frames = 0;
}

}  // namespace

void pointer_moved(FramePacer& pacer, bool dragging) {
    event_arrived(pacer, dragging ? drag_settle_frames : pointer_settle_frames);
}

void pointer_stayed(FramePacer& pacer) {
    ++pacer.events;
    ++pacer.quiet_moves;
}

void input_arrived(FramePacer& pacer) {
    event_arrived(pacer, settle_frames);
}

void screen_lost(FramePacer& pacer) {
    input_arrived(pacer);
    pacer.screen_lost = true;
}

void woke_up(FramePacer& pacer) {
    pacer.frames_to_build = std::max(pacer.frames_to_build, 1);
}

void window_hidden(FramePacer& pacer) {
    pacer.frames_to_build = 0;
}

bool frame_built(FramePacer& pacer, std::uint64_t picture, int cursor) {
    ++pacer.built;
    pacer.frames_to_build = std::max(pacer.frames_to_build - 1, 0);
    // An action may change what the next frame lays out (new rows, new sizes); a new cursor
    // shape is set when the next frame begins.
    const bool changed = picture != pacer.last_built || cursor != pacer.last_cursor;
    if (changed && pacer.frames_to_build == 0 && pacer.extra_frames < max_extra_frames) {
        pacer.frames_to_build = 1;
        ++pacer.extra_frames;
    }
    pacer.last_built = picture;
    pacer.last_cursor = cursor;
    if (!pacer.screen_lost && picture == pacer.on_screen) return false;
    pacer.screen_lost = false;
    pacer.on_screen = picture;
    ++pacer.drawn;
    return true;
}

double seconds_to_caret_change(float cursor_anim) {
    double wait = 0.0;
    if (cursor_anim <= 0.0f) {
        wait = caret_shown - cursor_anim;
    } else {
        const float phase = std::fmod(cursor_anim, caret_period);
        wait = phase <= caret_shown ? caret_shown - phase : caret_period - phase;
    }
    return wait + caret_margin;
}

std::optional<double> caret_wait_seconds() {
    const ImGuiContext& g = *GImGui;
    if (!g.IO.WantTextInput || !g.IO.ConfigInputTextCursorBlink) return std::nullopt;
    if (g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId) return std::nullopt;
    return seconds_to_caret_change(g.InputTextState.CursorAnim);
}

}  // namespace qm
