#include "app/ui.h"

#include <imgui.h>

UiContext::UiContext() : imgui_(ImGui::CreateContext()) {
  make_current();  // the toolkit only does so when no context is current
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no persisted state: nothing is written next to the program
  io.LogFilename = nullptr;
  io.UserData = this;  // what the widgets reach through the toolkit's current context
}

UiContext::~UiContext() { ImGui::DestroyContext(imgui_); }

void UiContext::make_current() const { ImGui::SetCurrentContext(imgui_); }
