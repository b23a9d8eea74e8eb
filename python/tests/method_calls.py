"""Every instrument method with arguments that it accepts."""

from __future__ import annotations

from typing import Any, Dict, Tuple

import tarno

METHOD_CALLS: Dict[str, Tuple[Any, ...]] = {
    "idle": (),
    "is_data": (),
    "fetch_data": (),
    "tcp_open": (),
    "tcp_close": (),
    "periphery": (),
    "qtf_scan": (tarno.QtfScanParams(),),
    "is_completed": (),
    "qfit": (),
    "on_peak": (tarno.OnPeakParams(),),
    "switch_peak": (1,),
    "auto_range": (1,),
    "sweep_laser": (tarno.SweepLaserParams(),),
    "set_pressure": (700.0,),
    "set_flow": (20.0,),
    "tec_laser": (),
    "tec_adm": (),
    "tec_tube": (),
    "get_ip_address": (),
    "set_ip_address": ("192,168,0,2,22",),
    "get_ip_gateway": (),
    "set_ip_gateway": ("192,168,0,1",),
    "get_ip_dns": (),
    "set_ip_dns": ("192,168,0,1",),
    "get_dhcp_status": (),
    "set_dhcp_status": (0,),
    "start_purge": (1000, 700, 100),
    "stop_purge": (),
    "system_open": (),
    "token": (1,),
    "system_close": (),
    "info": (),
    "status": (),
    "start_laser": (1.5,),
    "stop_laser": (),
    "set_pump_speed": (100,),
    "heat_enable": (1,),
    "warm_up": (),
    "get_config": ("speed",),
    "peak_sweep": (tarno.PeakSweepParams(),),
    "track_peak": (3,),
    "stop": (),
    "skip_warmup": (),
    "set_tcp_timeout": (0,),
    "set_reply_timeout": (20000,),
    "cancel": (),
}

TEXT_ARGUMENT_METHODS = ("set_ip_address", "set_ip_gateway", "set_ip_dns", "get_config")
