#pragma once
// Is Dark Deity running? (a process whose name contains "darkdeity.exe", any case)
namespace qm {

bool game_is_running();

}  // namespace qm
