#pragma once
// wx takes window and menu ids below 32767 only: the system's ids from 32767 up move down by
// 30000 (to 2767..29999, where nothing of ours lies otherwise).

constexpr int WxId(int id) {
    return id >= 32767 ? id - 30000 : id;
}

// The system's id of a toolkit id: the inverse of WxId.
constexpr int SystemCommandId(int wxId) {
    return wxId >= WxId(32767) && wxId < 30000 ? wxId + 30000 : wxId;
}
