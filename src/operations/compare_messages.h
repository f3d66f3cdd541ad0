// The outcome texts that verify, compare and the difference report share.
#pragma once

constexpr const char* kComparesOkMessage = "Device compares with memory OK.";
constexpr const char* kComparesUpToMessage = "Device compares with memory up to Last Address.";
