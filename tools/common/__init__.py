"""Helpers shared by the asset generators under tools/ (import with the tools folder on the path)."""
