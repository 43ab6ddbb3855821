#pragma once

/// Registers the pop-up screens for object templates (UI_Award, UI_Tip, and the shapes their
/// templates draw with) and points TaskCtrl::CradeAwardUI at UI_Award::CradeAwardUI. Call once at
/// start-up after RegisterGameUIComponents and before screens open; calling again is harmless.
void RegisterScreenComponents();
