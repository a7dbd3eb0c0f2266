#include "monitor/monitoring_state.h"

int g_bInitDone = 0;
int g_bLM78Found = 0;
int g_bLM75Found = 0;
int g_nSysTemp = 0;
int g_nCpuTemp = 0;
int g_nLM75Addr = LM75_DEFAULT_ADDR;
int g_bSysListOpen = 0;
int g_bCpuListOpen = 0;
int g_bSysBoxUp = 0;
int g_bCpuBoxUp = 0;
int g_nSysSnooze = 0;
int g_nCpuSnooze = 0;
int g_bSysAbsentShown = 0;
int g_bCpuAbsentShown = 0;

void ResetMonitoringState() {
    g_bInitDone = g_bLM78Found = g_bLM75Found = 0;
    g_nSysTemp = g_nCpuTemp = 0;
    g_nLM75Addr = LM75_DEFAULT_ADDR;
    g_bSysListOpen = g_bCpuListOpen = 0;
    g_bSysBoxUp = g_bCpuBoxUp = 0;
    g_nSysSnooze = g_nCpuSnooze = 0;
    g_bSysAbsentShown = g_bCpuAbsentShown = 0;
}
