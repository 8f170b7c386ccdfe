"""Stand-in servers for the hosts outside the program; loopback only."""

from .common import LOG_PATH, Request, RequestLog, Response, StandIn
from .site import PageStandIn, SiteStandIn
from .update import UpdateStandIn

__all__ = ["LOG_PATH", "Request", "RequestLog", "Response", "StandIn", "PageStandIn", "SiteStandIn", "UpdateStandIn"]
