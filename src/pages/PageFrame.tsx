interface PageFrameProps {
  name: string;
}

/** Stand-in for a page still to be built; it names itself so a window shows which route it loaded. */
export function PageFrame({ name }: PageFrameProps) {
  return (
    <section className="page-frame" aria-label={name} data-page={name}>
      <h1>{name}</h1>
    </section>
  );
}
