/** The application icon at 60 × 60; the picture comes from the stylesheet. */
export function Logo() {
  return <div className="zw-logo" role="img" aria-label="Zarevo Didu" />;
}
